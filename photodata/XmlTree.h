#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/KelvoError.h"

// A small XML element tree for files shared with other programs (the .xmp sidecar). Unlike a
// typical DOM it keeps everything in document order, namespace declarations included (they are
// plain attributes here), and keeps white space, comments and processing instructions inside the
// root, so a file written back differs from the one read only where we changed it. Namespaces are
// resolved through the declarations in scope; a prefix is never rebound by our edits.

// An element's content is not what the operation needs (a text asked of an element that holds
// other elements, for instance).
class EXmlError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// Deeper nesting than any real packet has is taken as damage.
inline constexpr int MaxXmlDepth = 256;
// Checking an element's attributes for duplicates takes time growing with the square of their
// number; a text whose elements add up to more than this (some 4000 attributes on one element,
// where real packets have a few hundred) is refused before it is parsed.
inline constexpr qint64 MaxXmlAttributeWork = 16'000'000;

// The namespace the prefix "xml" always stands for.
inline constexpr const char* XmlPrefixNamespace = "http://www.w3.org/XML/1998/namespace";

// The prefix of a qualified name ("rdf" of "rdf:li"); empty without one.
QString XmlPrefixOf(const QString& qualifiedName);
// The name after the prefix ("li" of "rdf:li").
QString XmlLocalNameOf(const QString& qualifiedName);

enum TXmlNodeKind { xnElement, xnText, xnCData, xnComment, xnInstruction };

struct TXmlAttribute {
  QString Name;  // qualified, as written: "rdf:about", "xmlns:dc", "id"
  QString Value;
  // The namespace of a prefixed attribute, resolved when it was read or set. Attributes without a
  // prefix are in no namespace whatever the default namespace is, and declarations count as none.
  QString Namespace;
};

class TXmlNode {
 public:
  // A detached element; give it a namespace declaration if its prefix needs one.
  TXmlNode(TXmlNodeKind kind, QString name, QString value);

  TXmlNodeKind Kind() const { return fKind; }
  TXmlNode* Parent() const { return fParent; }
  // Qualified name of an element, target of a processing instruction.
  const QString& Name() const { return fName; }
  QString LocalName() const;
  // The namespace an element's prefix (or the default namespace) stands for.
  const QString& NamespaceUri() const { return fNamespace; }
  // Text of a text, CDATA or comment node, data of a processing instruction.
  const QString& Value() const { return fValue; }

  const std::vector<TXmlAttribute>& Attributes() const { return fAttributes; }
  const std::vector<std::unique_ptr<TXmlNode>>& Children() const { return fChildren; }
  std::vector<TXmlNode*> ChildElements() const;

  // Namespaces in scope at this element. The namespace bound to a prefix ("" for the default
  // namespace); a null text when the prefix is not bound.
  QString NamespaceOfPrefix(const QString& prefix) const;
  // A prefix declared here or on an ancestor ("xmlns:p") that means the namespace here; empty when
  // there is none. The default namespace does not count.
  QString PrefixOf(const QString& namespaceUri) const;
  // PrefixOf, or else a declaration added to this element: the preferred prefix, or the preferred
  // prefix with a number when the preferred one already means another namespace here.
  QString EnsurePrefix(const QString& namespaceUri, const QString& preferredPrefix);

  // Sets the value of the attribute of that qualified name, appending it when absent.
  void SetAttribute(const QString& qualifiedName, const QString& value);
  void RemoveAttribute(const QString& qualifiedName);

  // Appends a new element in the namespace, named with a prefix that means the namespace here (or
  // none when it is the default namespace), and indented like the existing children.
  TXmlNode* AddElement(const QString& namespaceUri, const QString& preferredPrefix,
                       const QString& localName);
  // Remove children together with the indentation in front of each, in one pass.
  void RemoveChild(const TXmlNode* child);
  void RemoveChildren(const std::vector<const TXmlNode*>& children);
  void RemoveChildren();

  // The text of an element holding nothing or one text node. Raise EXmlError for any other content.
  QString Text() const;
  void SetText(const QString& text);

 private:
  friend class TXmlParser;
  friend class TXmlWriter;

  TXmlNode* Append(std::unique_ptr<TXmlNode> child);
  TXmlNode* InsertAt(std::size_t index, std::unique_ptr<TXmlNode> child);
  QString FreePrefix(const QString& namespaceUri, const QString& preferredPrefix) const;
  void CheckTextContent() const;

  TXmlNodeKind fKind;
  TXmlNode* fParent = nullptr;
  QString fName;
  QString fValue;
  QString fNamespace;
  std::vector<TXmlAttribute> fAttributes;
  std::vector<std::unique_ptr<TXmlNode>> fChildren;
  bool fEmptyTag = true;  // written as <a/> while it has no children, as the source had it
};

// The root element of a whole document, or none when the text is not well-formed XML, uses a
// prefix it does not declare, nests deeper than MaxXmlDepth, has more attributes than
// MaxXmlAttributeWork allows or has a document type declaration (never part of a packet, and the
// door to entity expansion). What lies outside the root is not kept.
std::unique_ptr<TXmlNode> ParseXml(const QString& text);

// The XML text of an element and everything in it. Characters XML cannot hold are left out.
QString XmlText(const TXmlNode& element);
