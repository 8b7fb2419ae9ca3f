#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "photodata/XmlTree.h"

// Reading and writing the text of a TXmlNode tree. The reader runs without Qt's namespace
// processing, so declarations stay attributes in their place; prefixes are checked here instead.

class TXmlParser {
 public:
  explicit TXmlParser(const QString& text) : fReader(text) {
    fReader.setNamespaceProcessing(false);
  }

  std::unique_ptr<TXmlNode> Parse() {
    while (!fReader.atEnd()) {
      const QXmlStreamReader::TokenType token = fReader.readNext();
      if (!Take(token)) return nullptr;
      fLastToken = token;
    }
    if (fReader.hasError() || !fRoot || !fOpen.empty()) return nullptr;
    return std::move(fRoot);
  }

 private:
  bool Take(QXmlStreamReader::TokenType token) {
    switch (token) {
      case QXmlStreamReader::StartElement:
        return Open();
      case QXmlStreamReader::EndElement:
        // A start and end token at one offset come from an empty-element tag.
        fOpen.back()->fEmptyTag = fLastToken == QXmlStreamReader::StartElement &&
                                  fReader.characterOffset() == fStartOffset;
        fOpen.pop_back();
        return true;
      case QXmlStreamReader::Characters:
        if (!fOpen.empty()) AddText(fReader.isCDATA() ? xnCData : xnText);
        return true;
      case QXmlStreamReader::Comment:
        if (!fOpen.empty()) AddNode(xnComment, QString(), fReader.text().toString());
        return true;
      case QXmlStreamReader::ProcessingInstruction:
        if (!fOpen.empty()) {
          AddNode(xnInstruction, fReader.processingInstructionTarget().toString(),
                  fReader.processingInstructionData().toString());
        }
        return true;
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
      case QXmlStreamReader::Invalid:
        return false;
      default:
        return true;
    }
  }

  bool Open() {
    if (int(fOpen.size()) >= MaxXmlDepth) return false;
    auto element =
        std::make_unique<TXmlNode>(xnElement, fReader.qualifiedName().toString(), QString());
    for (const QXmlStreamAttribute& attribute : fReader.attributes()) {
      element->fAttributes.push_back(
          {attribute.qualifiedName().toString(), attribute.value().toString()});
    }
    TXmlNode* node = element.get();
    if (fOpen.empty()) {
      fRoot = std::move(element);
    } else {
      fOpen.back()->Append(std::move(element));
    }
    fOpen.push_back(node);
    fStartOffset = fReader.characterOffset();
    return PrefixesDeclared(*node);
  }

  static bool PrefixesDeclared(const TXmlNode& element) {
    const QString prefix = XmlPrefixOf(element.Name());
    if (prefix == QLatin1String("xmlns") ||
        (!prefix.isEmpty() && element.NamespaceOfPrefix(prefix).isNull()))
      return false;
    for (const TXmlAttribute& attribute : element.Attributes()) {
      const QString attributePrefix = XmlPrefixOf(attribute.Name);
      if (attributePrefix.isEmpty() || attributePrefix == QLatin1String("xmlns")) continue;
      if (element.NamespaceOfPrefix(attributePrefix).isNull()) return false;
    }
    return true;
  }

  void AddText(TXmlNodeKind kind) {
    TXmlNode* parent = fOpen.back();
    const QString text = fReader.text().toString();
    if (!parent->fChildren.empty() && parent->fChildren.back()->fKind == kind && kind == xnText) {
      parent->fChildren.back()->fValue += text;
      return;
    }
    AddNode(kind, QString(), text);
  }

  void AddNode(TXmlNodeKind kind, const QString& name, const QString& value) {
    fOpen.back()->Append(std::make_unique<TXmlNode>(kind, name, value));
  }

  QXmlStreamReader fReader;
  std::unique_ptr<TXmlNode> fRoot;
  std::vector<TXmlNode*> fOpen;
  QXmlStreamReader::TokenType fLastToken = QXmlStreamReader::NoToken;
  qint64 fStartOffset = -1;
};

class TXmlWriter {
 public:
  explicit TXmlWriter(QString* out) : fWriter(out) { fWriter.setAutoFormatting(false); }

  void Write(const TXmlNode& node) {
    switch (node.fKind) {
      case xnElement:
        fWriter.writeStartElement(node.fName);
        for (const TXmlAttribute& attribute : node.fAttributes) {
          fWriter.writeAttribute(attribute.Name, XmlChars(attribute.Value));
        }
        if (node.fChildren.empty() && !node.fEmptyTag) fWriter.writeCharacters(QString());
        for (const auto& child : node.fChildren)
          Write(*child);
        fWriter.writeEndElement();
        break;
      case xnText:
        fWriter.writeCharacters(XmlChars(node.fValue));
        break;
      case xnCData:
        fWriter.writeCDATA(node.fValue);
        break;
      case xnComment:
        fWriter.writeComment(node.fValue);
        break;
      case xnInstruction:
        fWriter.writeProcessingInstruction(node.fName, node.fValue);
        break;
    }
  }

 private:
  // XML 1.0 holds no control characters but tab and line breaks, no lone surrogates and neither
  // U+FFFE nor U+FFFF; a tag may hold them, so they are left out rather than make the file
  // unreadable.
  static QString XmlChars(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      const char16_t u = c.unicode();
      if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        result += c;
        result += text[++i];
      } else if ((u >= 0x20 || u == 0x9 || u == 0xA || u == 0xD) && !c.isSurrogate() &&
                 u != 0xFFFE && u != 0xFFFF) {
        result += c;
      }
    }
    return result;
  }

  QXmlStreamWriter fWriter;
};

std::unique_ptr<TXmlNode> ParseXml(const QString& text) {
  return TXmlParser(text).Parse();
}

QString XmlText(const TXmlNode& element) {
  QString out;
  TXmlWriter(&out).Write(element);
  return out;
}
