#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "photodata/XmlTree.h"

// Reading and writing the text of a TXmlNode tree. The reader runs without Qt's namespace
// processing, so declarations stay attributes in their place; prefixes are checked here instead.

namespace {

bool At(const QString& text, qsizetype i, const char* what) {
  return QStringView(text).mid(i).startsWith(QLatin1String(what));
}

// A quick look over the markup before Qt parses it: no document type declaration, and no more
// attribute checking than MaxXmlAttributeWork. Attributes are counted as the '=' signs outside
// quotes in each tag; comments, CDATA sections and processing instructions are skipped.
bool WithinParseBudget(const QString& text) {
  qint64 work = 0;
  const qsizetype size = text.size();
  for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < size; i = text.indexOf(u'<', i)) {
    if (At(text, i, "<!--") || At(text, i, "<![CDATA[") || At(text, i, "<?")) {
      const char* end = At(text, i, "<!--") ? "-->" : At(text, i, "<?") ? "?>" : "]]>";
      i = text.indexOf(QLatin1String(end), i + 2);
      continue;
    }
    if (At(text, i, "<!")) return false;
    qint64 count = 0;
    QChar quote;
    for (++i; i < size; ++i) {
      const QChar c = text[i];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'=') {
        ++count;
      } else if (c == u'>' || c == u'<') {
        break;
      }
    }
    work += count * count;
    if (work > MaxXmlAttributeWork) return false;
  }
  return true;
}

}  // namespace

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
        Close();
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
    QStringList declared;
    for (const QXmlStreamAttribute& attribute : fReader.attributes()) {
      const QString name = attribute.qualifiedName().toString();
      const QString value = attribute.value().toString();
      if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"))) {
        const QString prefix = name.mid(6);
        fBindings[prefix].append(value);
        declared.append(prefix);
      }
      element->fAttributes.push_back({name, value, QString()});
    }
    fDeclared.push_back(declared);
    TXmlNode* node = element.get();
    if (fOpen.empty()) {
      fRoot = std::move(element);
    } else {
      fOpen.back()->Append(std::move(element));
    }
    fOpen.push_back(node);
    fStartOffset = fReader.characterOffset();
    return ResolveNamespaces(*node);
  }

  void Close() {
    for (const QString& prefix : fDeclared.back())
      fBindings[prefix].removeLast();
    fDeclared.pop_back();
    fOpen.pop_back();
  }

  // The namespace of a prefix at the element being opened; null when it is not declared.
  QString Resolve(const QString& prefix) const {
    if (prefix == QLatin1String("xml")) return QString::fromLatin1(XmlPrefixNamespace);
    const auto it = fBindings.constFind(prefix);
    if (it != fBindings.constEnd() && !it->isEmpty())
      return it->back().isNull() ? QStringLiteral("") : it->back();
    return prefix.isEmpty() ? QStringLiteral("") : QString();
  }

  bool ResolveNamespaces(TXmlNode& element) const {
    const QString prefix = XmlPrefixOf(element.fName);
    if (prefix == QLatin1String("xmlns")) return false;
    element.fNamespace = Resolve(prefix);
    if (element.fNamespace.isNull()) return false;
    for (TXmlAttribute& attribute : element.fAttributes) {
      const QString attributePrefix = XmlPrefixOf(attribute.Name);
      if (attributePrefix.isEmpty() || attributePrefix == QLatin1String("xmlns")) continue;
      attribute.Namespace = Resolve(attributePrefix);
      if (attribute.Namespace.isNull()) return false;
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
  // The declarations in scope, innermost last, and the prefixes each open element declared.
  QHash<QString, QStringList> fBindings;
  std::vector<QStringList> fDeclared;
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
        WriteText(XmlChars(node.fValue));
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
  // A carriage return written as it is would be read back as a line feed, so it goes as the
  // character reference it was read from.
  void WriteText(const QString& text) {
    qsizetype start = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
      fWriter.writeCharacters(text.mid(start, cr - start));
      fWriter.writeEntityReference(QStringLiteral("#13"));
      start = cr + 1;
    }
    fWriter.writeCharacters(text.mid(start));
  }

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
  if (!WithinParseBudget(text)) return nullptr;
  return TXmlParser(text).Parse();
}

QString XmlText(const TXmlNode& element) {
  QString out;
  TXmlWriter(&out).Write(element);
  return out;
}
