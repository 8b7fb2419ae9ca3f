/*
 * Reads and writes a photo's rating, colour label and keywords in an XMP packet held as an XML
 * tree. Both directions find the RDF element and its descriptions, then look up a property as an
 * attribute or a child element. Reading goes through the descriptions in order until each value is
 * found. Writing edits the tree in memory, reduces each property to one place and saves only at
 * the end, so an exception during the edits leaves the file untouched. Lookups return pointers
 * into the tree, valid only until their nodes are removed.
 */
#include "photodata/XmpFile.h"

#include <QFileInfo>
#include <QHash>
#include <array>
#include <utility>

#include "core/FileUtils.h"
#include "core/TextFold.h"
#include "photodata/SidecarRead.h"

namespace {

const QString NsXmpMeta = QStringLiteral("adobe:ns:meta/");
const QString NsRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString NsXmpBasic = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString NsDublinCore = QStringLiteral("http://purl.org/dc/elements/1.1/");

// The label words other programs use, by colour; orange and white are read but never written.
const std::array<std::pair<TMarkColor, const char*>, 7> LabelWords = {{{mcYellow, "Yellow"},
                                                                       {mcRed, "Red"},
                                                                       {mcOrange, "Orange"},
                                                                       {mcGreen, "Green"},
                                                                       {mcAzure, "Blue"},
                                                                       {mcPurple, "Purple"},
                                                                       {mcWhite, "White"}}};

QString XmpLabelOf(TMarkColor color) {
  // The null text makes the writer remove the label, just as for a photo without a colour.
  if (color == mcOrange || color == mcWhite) return {};
  for (const auto& [labelColor, word] : LabelWords) {
    if (labelColor == color) return QString::fromLatin1(word);
  }
  return {};
}

TMarkColor MarkColorOfXmpLabel(const QString& label) {
  for (const auto& [color, word] : LabelWords) {
    if (SameTextAscii(label, QString::fromLatin1(word))) return color;
  }
  // An unknown word gives no colour, yet ReadXmpMarks still reports that a label is present.
  return mcNone;
}

QString PacketOfNewFile() {
  // One space per level matters here: AddElement derives the indentation of added keywords from
  // it. With xmp and dc declared on the description, EnsurePrefix finds them and adds no further
  // declarations.
  return QStringLiteral(
             "<x:xmpmeta xmlns:x=\"%1\" x:xmptk=\"Kelvo\">\n"
             " <rdf:RDF xmlns:rdf=\"%2\">\n"
             "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"%3\" xmlns:dc=\"%4\"/>\n"
             " </rdf:RDF>\n"
             "</x:xmpmeta>")
      .arg(NsXmpMeta, NsRdf, NsXmpBasic, NsDublinCore);
}

std::unique_ptr<TXmlNode> LoadDocument(QString text) {
  // The packet header holds this character inside its begin attribute, so all occurrences are
  // removed and not just a leading byte order mark.
  text.remove(QChar(0xFEFF));
  std::unique_ptr<TXmlNode> root = ParseXml(text);
  // Only the local name of the root is compared, whatever its prefix or namespace.
  if (!root || root->LocalName() != QLatin1String("xmpmeta")) return nullptr;
  return root;
}

// The document of an existing file; none when it cannot be read or is no XMP packet.
std::unique_ptr<TXmlNode> ReadDocument(const QString& xmpPath) {
  QByteArray bytes;
  if (!ReadSidecarBytes(xmpPath, MaxXmpFileSize, bytes)) return nullptr;
  return LoadDocument(QString::fromUtf8(bytes));
}

bool IsElement(const TXmlNode* node, const char* localName, const QString& namespaceUri) {
  // A file is free to choose its prefixes, so the resolved namespace is compared: r:RDF matches as
  // well as rdf:RDF when r is bound to the same namespace.
  return node->LocalName() == QLatin1String(localName) && node->NamespaceUri() == namespaceUri;
}

TXmlNode* RdfRoot(const TXmlNode& root) {
  for (TXmlNode* child : root.ChildElements()) {
    if (IsElement(child, "RDF", NsRdf)) return child;
  }
  return nullptr;
}

std::vector<TXmlNode*> Descriptions(const TXmlNode& rdf) {
  std::vector<TXmlNode*> descriptions;
  for (TXmlNode* child : rdf.ChildElements()) {
    if (IsElement(child, "Description", NsRdf)) descriptions.push_back(child);
  }
  return descriptions;
}

// One place a property is kept: an attribute of a description or a child element of it.
struct TProperty {
  // Borrowed from the tree and set for both kinds of property, since removal goes through it.
  TXmlNode* description = nullptr;
  QString attribute;  // qualified name of an attribute property
  // Null for an attribute property; both methods choose the kind by this.
  TXmlNode* element = nullptr;

  QString Text() const {
    if (element) return element->Text();
    for (const TXmlAttribute& a : description->Attributes()) {
      if (a.Name == attribute) return a.Value;
    }
    return {};
  }
  void SetText(const QString& text) const {
    if (element) {
      element->SetText(text);
    } else {
      description->SetAttribute(attribute, text);
    }
  }
};

// Removes the properties; the elements of each description in one pass, as a file may repeat a
// property many times.
void RemoveProperties(const std::vector<TProperty>& properties) {
  QHash<TXmlNode*, std::vector<const TXmlNode*>> elements;
  for (const TProperty& property : properties) {
    if (property.element) {
      elements[property.description].push_back(property.element);
    } else {
      property.description->RemoveAttribute(property.attribute);
    }
  }
  for (auto it = elements.begin(); it != elements.end(); ++it)
    it.key()->RemoveChildren(it.value());
}

// Every place the descriptions keep a property, in order: attributes first, then elements.
std::vector<TProperty> FindProperties(const std::vector<TXmlNode*>& descriptions,
                                      const char* localName, const QString& namespaceUri) {
  std::vector<TProperty> found;
  for (TXmlNode* description : descriptions) {
    for (const TXmlAttribute& attribute : description->Attributes()) {
      // An attribute without a prefix has no namespace and so does not match, even if its name is
      // the same.
      if (XmlLocalNameOf(attribute.Name) == QLatin1String(localName) &&
          attribute.Namespace == namespaceUri)
        found.push_back({description, attribute.Name, nullptr});
    }
    for (TXmlNode* child : description->ChildElements()) {
      if (IsElement(child, localName, namespaceUri)) found.push_back({description, {}, child});
    }
  }
  return found;
}

bool ParseRating(const QString& text, std::int32_t& rating) {
  bool ok = false;
  // The whole trimmed text has to be an integer: " 3 " gives 3, while "3.5" fails.
  const int value = TrimText(text).toInt(&ok, 10);
  if (!ok || value < -1 || value > MaxRating) return false;
  // Assigned only on success, so after a failure the caller keeps the value it had.
  rating = value;
  return true;
}

QStringList ReadSubject(const TXmlNode& subject) {
  QStringList tags;
  for (const TXmlNode* container : subject.ChildElements()) {
    // Any container in the RDF namespace is accepted, so Bag, Seq and Alt read alike, and the
    // items of several containers are joined.
    if (container->NamespaceUri() != NsRdf) continue;
    for (const TXmlNode* item : container->ChildElements()) {
      if (item->LocalName() != QLatin1String("li")) continue;
      // An item that holds other elements makes Text throw, which ends the whole read rather than
      // skipping the item.
      const QString tag = NormalizeTag(item->Text());
      if (!tag.isEmpty()) tags.append(tag);
    }
  }
  return tags;
}

// Gives the property the value in the first place another program keeps it and removes it from
// every other place, so any reader, whichever place it looks at first, finds our value. An empty
// value removes it everywhere; a property kept nowhere is added to the first description unless
// addWhenAbsent is false.
void SetSimpleProperty(const std::vector<TXmlNode*>& descriptions, const char* localName,
                       const QString& namespaceUri, const QString& preferredPrefix,
                       const QString& value, bool addWhenAbsent) {
  const std::vector<TProperty> found = FindProperties(descriptions, localName, namespaceUri);
  if (value.isEmpty()) {
    RemoveProperties(found);
    return;
  }
  if (found.empty()) {
    if (!addWhenAbsent) return;
    // The descriptions must not be empty here; WriteXmpMarks adds one beforehand if the packet has
    // none.
    TXmlNode* description = descriptions.front();
    const QString prefix = description->EnsurePrefix(namespaceUri, preferredPrefix);
    description->SetAttribute(prefix + u':' + QLatin1String(localName), value);
    return;
  }
  // If the first description has the rating as an attribute and the second as an element, the
  // attribute gets the new value and the element is removed. The value is set first, so content
  // that SetText refuses throws before anything is removed for this property.
  found.front().SetText(value);
  RemoveProperties({found.begin() + 1, found.end()});
}

void WriteSubject(const std::vector<TXmlNode*>& descriptions, const QStringList& tags) {
  // A keyword list is an element; an attribute of that name is not valid XMP and is dropped.
  TXmlNode* subject = nullptr;
  std::vector<TProperty> others;
  for (const TProperty& property : FindProperties(descriptions, "subject", NsDublinCore)) {
    // Without tags even the first element joins the others, so the whole property disappears.
    if (!subject && property.element && !tags.isEmpty()) {
      subject = property.element;
    } else {
      others.push_back(property);
    }
  }
  RemoveProperties(others);
  if (tags.isEmpty()) return;
  if (!subject) {
    TXmlNode* description = descriptions.front();
    // Declared on the description, the prefix is found again by AddElement, which would otherwise
    // put the declaration on the new element.
    const QString prefix = description->EnsurePrefix(NsDublinCore, QStringLiteral("dc"));
    subject = description->AddElement(NsDublinCore, prefix, QStringLiteral("subject"));
  }
  // The first container is refilled whatever its kind; further ones would add their items.
  TXmlNode* container = nullptr;
  std::vector<const TXmlNode*> further;
  for (TXmlNode* child : subject->ChildElements()) {
    if (child->NamespaceUri() != NsRdf) continue;
    if (container) {
      further.push_back(child);
    } else {
      container = child;
    }
  }
  subject->RemoveChildren(further);
  if (container) {
    // This drops the white space too, so the first new item is indented one step deeper than the
    // container and each later one like the item before it.
    container->RemoveChildren();
  } else {
    container = subject->AddElement(NsRdf, QStringLiteral("rdf"), QStringLiteral("Bag"));
  }
  for (const QString& tag : tags) {
    container->AddElement(NsRdf, QStringLiteral("rdf"), QStringLiteral("li"))->SetText(tag);
  }
}

QString FileText(const TXmlNode& root) {
  QString xml = XmlText(root);
  // The parser keeps nothing outside the root, so the packet header and trailer are put back here.
  // Clearing the character from the content first leaves the one in the header as the only one.
  xml.remove(QChar(0xFEFF));
  return QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) +
         QStringLiteral("\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n") + xml +
         QStringLiteral("\r\n<?xpacket end=\"w\"?>");
}

}  // namespace

QString XmpFileFor(const QString& photoPath) {
  // The extension starts at the last dot of the file name, never of a folder name.
  const qsizetype slash = photoPath.lastIndexOf(u'/');
  const qsizetype dot = photoPath.lastIndexOf(u'.');
  // "/a.b/photo" has its last dot at 2 and its last slash at 4, so the whole path is the stem,
  // while "/a/img.1.jpg" gives "/a/img.1.xmp".
  const QString stem = dot > slash ? photoPath.left(dot) : photoPath;
  return stem + QStringLiteral(".xmp");
}

bool ReadXmpMarks(const QString& xmpPath, TXmpMarks& marks) {
  marks = TXmpMarks();
  if (!QFileInfo::exists(xmpPath)) return false;
  const std::unique_ptr<TXmlNode> root = ReadDocument(xmpPath);
  const TXmlNode* rdf = root ? RdfRoot(*root) : nullptr;
  if (!rdf) return false;

  for (TXmlNode* description : Descriptions(*rdf)) {
    const std::vector<TXmlNode*> one{description};
    if (!marks.HasRating) {
      const auto found = FindProperties(one, "Rating", NsXmpBasic);
      // An unusable rating leaves the flag false, so a later description may still supply one.
      // Within one description only the first place is tried.
      if (!found.empty()) marks.HasRating = ParseRating(found.front().Text(), marks.Rating);
    }
    if (!marks.HasLabel) {
      const auto found = FindProperties(one, "Label", NsXmpBasic);
      const QString label = found.empty() ? QString() : TrimText(found.front().Text());
      if (!label.isEmpty()) {
        marks.HasLabel = true;
        marks.Color = MarkColorOfXmpLabel(label);
      }
    }
    if (!marks.HasTags) {
      for (const TProperty& property : FindProperties(one, "subject", NsDublinCore)) {
        if (!property.element) continue;
        // Set even if the list turns out empty: an empty keyword element is an answer, and later
        // descriptions are not asked.
        marks.HasTags = true;
        marks.Tags = ReadSubject(*property.element);
        break;
      }
    }
  }
  return true;
}

bool WriteXmpMarks(const QString& xmpPath, const TPhotoMarks& marks) {
  TPhotoMarks normal = marks;
  normal.Normalize();
  // Rejection outranks the stars, so the rating of a rejected photo is written as -1 whatever its
  // number.
  const std::int32_t rating = normal.Status == rsRejected ? -1 : normal.Rating;
  const QString label = XmpLabelOf(normal.Color);
  const bool exists = QFileInfo::exists(xmpPath);
  if (!exists && rating == 0 && label.isEmpty() && normal.Tags.isEmpty()) return true;

  const std::unique_ptr<TXmlNode> root =
      exists ? ReadDocument(xmpPath) : LoadDocument(PacketOfNewFile());
  TXmlNode* rdf = root ? RdfRoot(*root) : nullptr;
  if (!rdf) return false;

  std::vector<TXmlNode*> descriptions = Descriptions(*rdf);
  if (descriptions.empty()) {
    TXmlNode* description =
        rdf->AddElement(NsRdf, QStringLiteral("rdf"), QStringLiteral("Description"));
    // AddElement may have used the default namespace, which does not apply to attributes, so about
    // needs a real prefix of its own.
    const QString prefix = description->EnsurePrefix(NsRdf, QStringLiteral("rdf"));
    description->SetAttribute(prefix + QStringLiteral(":about"), QString());
    descriptions.push_back(description);
  }
  // A rating of 0 only resets one that is there.
  SetSimpleProperty(descriptions, "Rating", NsXmpBasic, QStringLiteral("xmp"),
                    QString::number(rating), rating != 0);
  // An empty label is removed before the last argument is looked at, so passing true never adds an
  // empty one.
  SetSimpleProperty(descriptions, "Label", NsXmpBasic, QStringLiteral("xmp"), label, true);
  WriteSubject(descriptions, normal.Tags);
  WriteTextAtomic(xmpPath, FileText(*root), false, false);
  return true;
}
