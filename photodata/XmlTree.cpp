/*
 * Keeps an XML element as a tree that can be edited with little change to what surrounds the edit.
 * Nodes own their children, point back to their parent and hold white space as text nodes. Prefix
 * lookups climb the parent pointers through declarations stored as ordinary attributes, so an
 * inherited prefix is found only once a node is attached. Adding an element settles its prefix
 * first and then copies the indentation around it; removal takes that indentation away again.
 */
#include "photodata/XmlTree.h"

#include <QSet>

namespace {

bool IsIndentation(const TXmlNode& node) {
  // White space without a line break does not count, so a single space between two elements is
  // never taken for indentation.
  if (node.Kind() != xnText || !node.Value().contains(u'\n')) return false;
  for (QChar c : node.Value()) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

int Depth(const TXmlNode* node) {
  int depth = 0;
  for (const TXmlNode* p = node->Parent(); p; p = p->Parent())
    ++depth;
  return depth;
}

// The white space from the last line break in front of the parent's child at the index: its
// indentation, or a null text.
QString IndentAt(const TXmlNode& parent, std::size_t index) {
  if (index == 0) return {};
  const TXmlNode& before = *parent.Children()[index - 1];
  if (!IsIndentation(before)) return {};
  // Blank lines before the last break are dropped: "\n\n  " gives "\n  ". The result holds at
  // least the break and so is never null, which lets AddElement tell it from no indentation.
  return before.Value().mid(before.Value().lastIndexOf(u'\n'));
}

QString IndentBefore(const TXmlNode* node) {
  const TXmlNode* parent = node->Parent();
  if (!parent) return {};
  const auto& siblings = parent->Children();
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == node) return IndentAt(*parent, i);
  }
  return {};
}

}  // namespace

QString XmlPrefixOf(const QString& qualifiedName) {
  const qsizetype colon = qualifiedName.indexOf(u':');
  return colon < 0 ? QString() : qualifiedName.left(colon);
}

QString XmlLocalNameOf(const QString& qualifiedName) {
  // Without a colon indexOf gives -1, and mid(0) returns the whole name.
  return qualifiedName.mid(qualifiedName.indexOf(u':') + 1);
}

TXmlNode::TXmlNode(TXmlNodeKind kind, QString name, QString value)
    : fKind(kind), fName(std::move(name)), fValue(std::move(value)) {}

QString TXmlNode::LocalName() const {
  return XmlLocalNameOf(fName);
}

std::vector<TXmlNode*> TXmlNode::ChildElements() const {
  std::vector<TXmlNode*> elements;
  for (const auto& child : fChildren) {
    if (child->fKind == xnElement) elements.push_back(child.get());
  }
  return elements;
}

QString TXmlNode::NamespaceOfPrefix(const QString& prefix) const {
  if (prefix == QLatin1String("xml")) return QString::fromLatin1(XmlPrefixNamespace);
  const QString declaration =
      prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
  for (const TXmlNode* node = this; node; node = node->fParent) {
    for (const TXmlAttribute& attribute : node->fAttributes) {
      // Callers take a null text as unbound, so a declaration with a null value is returned as an
      // empty text instead.
      if (attribute.Name == declaration)
        return attribute.Value.isNull() ? QStringLiteral("") : attribute.Value;
    }
  }
  // Without a declaration the default namespace is simply no namespace, while a prefix is unbound.
  return prefix.isEmpty() ? QStringLiteral("") : QString();
}

QString TXmlNode::PrefixOf(const QString& namespaceUri) const {
  // A prefix already declared nearer means whatever that nearer declaration says.
  QSet<QString> boundNearer;
  for (const TXmlNode* node = this; node; node = node->fParent) {
    for (const TXmlAttribute& attribute : node->fAttributes) {
      if (!attribute.Name.startsWith(QLatin1String("xmlns:"))) continue;
      const QString prefix = attribute.Name.mid(6);
      // With xmlns:a="u1" here and xmlns:a="u2" on the parent, a search for u2 passes over the
      // parent's a, which means u1 at this node.
      if (attribute.Value == namespaceUri && !boundNearer.contains(prefix)) return prefix;
      boundNearer.insert(prefix);
    }
  }
  return {};
}

QString TXmlNode::FreePrefix(const QString& namespaceUri, const QString& preferredPrefix) const {
  QString prefix = preferredPrefix;
  // For a preferred "dc" this tries dc, dc1, dc2 and so on. It ends because only a limited number
  // of prefixes is declared in scope.
  for (int n = 1;; ++n) {
    const QString bound = NamespaceOfPrefix(prefix);
    if (bound.isNull() || bound == namespaceUri) return prefix;
    prefix = preferredPrefix + QString::number(n);
  }
}

QString TXmlNode::EnsurePrefix(const QString& namespaceUri, const QString& preferredPrefix) {
  QString prefix = PrefixOf(namespaceUri);
  if (!prefix.isEmpty()) return prefix;
  prefix = FreePrefix(namespaceUri, preferredPrefix);
  SetAttribute(QStringLiteral("xmlns:") + prefix, namespaceUri);
  return prefix;
}

void TXmlNode::SetAttribute(const QString& qualifiedName, const QString& value) {
  for (TXmlAttribute& attribute : fAttributes) {
    if (attribute.Name == qualifiedName) {
      attribute.Value = value;
      return;
    }
  }
  const QString prefix = XmlPrefixOf(qualifiedName);
  QString namespaceUri;
  // The prefix has to be declared in scope by now, as an unbound one leaves the namespace null.
  // That is why EnsurePrefix comes before setting a prefixed attribute.
  if (!prefix.isEmpty() && prefix != QLatin1String("xmlns"))
    namespaceUri = NamespaceOfPrefix(prefix);
  fAttributes.push_back({qualifiedName, value, namespaceUri});
}

void TXmlNode::RemoveAttribute(const QString& qualifiedName) {
  std::erase_if(fAttributes,
                [&](const TXmlAttribute& attribute) { return attribute.Name == qualifiedName; });
}

TXmlNode* TXmlNode::Append(std::unique_ptr<TXmlNode> child) {
  return InsertAt(fChildren.size(), std::move(child));
}

TXmlNode* TXmlNode::InsertAt(std::size_t index, std::unique_ptr<TXmlNode> child) {
  // Set before the move empties child. The node stays where it is on the heap, so pointers to it
  // survive when the vector grows.
  child->fParent = this;
  return fChildren.insert(fChildren.begin() + std::ptrdiff_t(index), std::move(child))->get();
}

TXmlNode* TXmlNode::AddElement(const QString& namespaceUri, const QString& preferredPrefix,
                               const QString& localName) {
  QString prefix = PrefixOf(namespaceUri);
  // The default namespace can serve an element without a prefix, though never an attribute.
  const bool isDefault = prefix.isEmpty() && NamespaceOfPrefix(QString()) == namespaceUri;
  const bool declare = prefix.isEmpty() && !isDefault;
  // The new element is still detached and sees no ancestors, so its prefix is chosen from the
  // scope of this node.
  if (declare) prefix = FreePrefix(namespaceUri, preferredPrefix);
  auto element = std::make_unique<TXmlNode>(
      xnElement, prefix.isEmpty() ? localName : prefix + u':' + localName, QString());
  element->fNamespace = namespaceUri;
  if (declare) element->SetAttribute(QStringLiteral("xmlns:") + prefix, namespaceUri);

  // Indent like the last child element; in an element without any, one step deeper than it. The
  // last element is looked for from the end, so adding many elements in a row stays linear.
  QString indent;
  for (std::size_t i = fChildren.size(); i-- > 0;) {
    if (fChildren[i]->fKind == xnElement) {
      indent = IndentAt(*this, i);
      break;
    }
  }
  const QString own = IndentBefore(this);
  if (indent.isNull() && !own.isNull()) {
    // One level is the width of this element's own indentation divided by its depth. At depth 2
    // with "\n  " that is (3 - 1) / 2 = 1, so the child gets "\n   ". The inner max avoids
    // dividing by zero at the root, and the outer one makes the child at least one character
    // deeper.
    const qsizetype step = std::max<qsizetype>(1, (own.size() - 1) / std::max(1, Depth(this)));
    indent = own + QString(step, own.size() > 1 ? own.back() : QChar(u' '));
  }
  if (indent.isNull()) return Append(std::move(element));
  auto indentNode = std::make_unique<TXmlNode>(xnText, QString(), indent);
  if (!fChildren.empty() && IsIndentation(*fChildren.back())) {
    // Keep the closing indentation last.
    const std::size_t end = fChildren.size() - 1;
    InsertAt(end, std::move(indentNode));
    return InsertAt(end + 1, std::move(element));
  }
  Append(std::move(indentNode));
  TXmlNode* added = Append(std::move(element));
  // The new element now comes last, so the end tag of this one needs its own indentation in front
  // again.
  if (!own.isNull()) Append(std::make_unique<TXmlNode>(xnText, QString(), own));
  return added;
}

void TXmlNode::RemoveChild(const TXmlNode* child) {
  RemoveChildren({child});
}

void TXmlNode::RemoveChildren(const std::vector<const TXmlNode*>& children) {
  const QSet<const TXmlNode*> removed(children.begin(), children.end());
  std::vector<std::unique_ptr<TXmlNode>> kept;
  kept.reserve(fChildren.size());
  for (auto& child : fChildren) {
    if (!removed.contains(child.get())) {
      kept.push_back(std::move(child));
      continue;
    }
    if (!kept.empty() && IsIndentation(*kept.back())) kept.pop_back();
  }
  // Assigning the kept nodes destroys the removed ones, so pointers the caller still has to them
  // are no longer valid.
  fChildren = std::move(kept);
}

void TXmlNode::RemoveChildren() {
  fChildren.clear();
}

void TXmlNode::CheckTextContent() const {
  const bool single =
      fChildren.size() == 1 && (fChildren[0]->fKind == xnText || fChildren[0]->fKind == xnCData);
  if (!fChildren.empty() && !single) {
    throw EXmlError(
        QStringLiteral("Element \"%1\" does not contain a single text node").arg(fName));
  }
}

QString TXmlNode::Text() const {
  CheckTextContent();
  return fChildren.empty() ? QString() : fChildren[0]->fValue;
}

void TXmlNode::SetText(const QString& text) {
  CheckTextContent();
  fChildren.clear();
  // An empty text leaves the element without children, and a CDATA node is replaced by plain text.
  if (!text.isEmpty()) Append(std::make_unique<TXmlNode>(xnText, QString(), text));
}
