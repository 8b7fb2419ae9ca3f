/*
 * Parses XML property list text into a tree of nodes and answers typed lookups on it. The reader
 * moves one position forward through the text: prolog, wrapper tag, then ParseValue, which calls
 * itself for the contents of dictionaries and arrays. Damaged structure throws, while the lookups
 * fall back to a default instead of failing. Nodes copy what they keep, so the text may go once
 * parsing ends.
 */
#include "presets/Plist.h"

#include <QtEndian>
#include <cstring>

#include "core/KelvoError.h"
#include "core/TextFold.h"
#include "presets/ImportMapper.h"

namespace {

class TPlistReader {
 public:
  explicit TPlistReader(QStringView text) : fText(text) {}

  std::unique_ptr<TPlist> Read() {
    SkipProlog();
    ReadTag();  // the wrapper, "plist version=..."
    return ParseValue(0);
  }

 private:
  void SkipSpace() {
    while (fPos < fText.size() && fText[fPos].unicode() <= 32)
      ++fPos;
  }

  // The position may equal the text's size but not exceed it, or sliced would be out of bounds;
  // the skipping methods stop at the size for that reason.
  bool At(QStringView what) const { return fText.sliced(fPos).startsWith(what); }

  // Moves past the next `end`, or to the end of the text when there is none.
  void SkipPast(QStringView end) {
    const qsizetype at = fText.indexOf(end, fPos);
    fPos = at < 0 ? fText.size() : at + end.size();
  }

  // An unterminated declaration ends the walk at the end of the text, where no root follows.
  void SkipProlog() {
    for (;;) {
      SkipSpace();
      if (At(u"<?")) {
        SkipPast(u"?>");
      } else if (At(u"<!DOCTYPE")) {
        SkipPast(u">");
      } else {
        return;
      }
    }
  }

  // Returns what stands between the brackets, attributes included. Where no tag starts or its end
  // is missing, the view is empty and the position stays there, which ParseValue reports as no
  // value.
  QStringView ReadTag() {
    SkipSpace();
    if (fPos >= fText.size() || fText[fPos] != u'<') return {};
    const qsizetype end = fText.indexOf(u'>', fPos + 1);
    if (end < 0) return {};
    const QStringView tag = fText.sliced(fPos + 1, end - fPos - 1);
    fPos = end + 1;
    return tag;
  }

  // Without a closing tag the text runs to the end, where an enclosing dictionary or array finds
  // no further tag and throws.
  QStringView ReadText(QStringView name) {
    const QString closing = QStringLiteral("</%1>").arg(name);
    const qsizetype end = fText.indexOf(closing, fPos);
    const QStringView text = fText.sliced(fPos, (end < 0 ? fText.size() : end) - fPos);
    fPos = end < 0 ? fText.size() : end + closing.size();
    return text;
  }

  bool AtClosing(QStringView closing) {
    SkipSpace();
    if (!At(closing)) return false;
    fPos += closing.size();
    return true;
  }

  std::unique_ptr<TPlist> ParseValue(int depth) {
    const QStringView tag = ReadTag();
    if (tag.isEmpty()) return nullptr;
    if (tag == u"dict" || tag == u"array") {
      // The root has depth 0, so 512 containers may nest and the next one throws.
      if (depth >= MaxPlistDepth) throw EConvertError(QStringLiteral("plist: nested too deeply"));
      const bool dict = tag == u"dict";
      auto node = std::make_unique<TPlist>(dict ? pkDict : pkArray);
      // Text that ends early cannot keep the loop going, as the missing key or value throws. In a
      // finished dictionary Keys and Items match by index.
      while (!AtClosing(dict ? u"</dict>" : u"</array>")) {
        if (dict) {
          if (ReadTag() != u"key") throw EConvertError(QStringLiteral("plist: a key was expected"));
          node->Keys.append(XmlDecode(ReadText(u"key").toString()));
        }
        auto value = ParseValue(depth + 1);
        if (!value) throw EConvertError(QStringLiteral("plist: a value was expected"));
        node->Items.push_back(std::move(value));
      }
      return node;
    }
    if (tag == u"string" || tag == u"string/") {
      auto node = std::make_unique<TPlist>(pkString);
      if (tag == u"string") node->Text = XmlDecode(ReadText(tag).toString());
      return node;
    }
    if (tag == u"integer" || tag == u"real") {
      auto node = std::make_unique<TPlist>(pkNumber);
      // An unreadable number becomes 0 and stays a number node, so Real returns 0 and not the
      // caller's default.
      if (!Num(ReadText(tag), node->Number)) node->Number = 0;
      return node;
    }
    if (tag == u"data") {
      auto node = std::make_unique<TPlist>(pkData);
      QByteArray base64 = ReadText(tag).toLatin1();
      // Base64 in a list is often broken into lines, and the strict decoding below rejects blanks.
      base64.removeIf([](char c) { return c == '\n' || c == '\r' || c == '\t' || c == ' '; });
      auto decoded =
          QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
      // Failed decoding leaves the bytes empty, which PlistColor refuses.
      if (decoded) node->Bytes = *decoded;
      return node;
    }
    if (tag == u"true/" || tag == u"false/") {
      auto node = std::make_unique<TPlist>(pkBool);
      node->Number = tag == u"true/" ? 1 : 0;
      return node;
    }
    // A closing tag in the place of a value ends here as well, for example when a key is followed
    // directly by the end of its dictionary.
    throw EConvertError(QStringLiteral("plist: unknown tag ") + tag.toString());
  }

  QStringView fText;
  qsizetype fPos = 0;
};

}  // namespace

const TPlist* TPlist::Get(QAnyStringView key) const {
  if (Kind != pkDict) return nullptr;
  const QString wanted = key.toString();
  for (qsizetype i = 0; i < Keys.size() && size_t(i) < Items.size(); ++i) {
    if (SameTextAscii(Keys[i], wanted)) return Items[size_t(i)].get();
  }
  return nullptr;
}

double TPlist::Real(QAnyStringView key, double defaultValue) const {
  const TPlist* node = Get(key);
  return node && node->Kind == pkNumber ? node->Number : defaultValue;
}

bool TPlist::Flag(QAnyStringView key, bool defaultValue) const {
  const TPlist* node = Get(key);
  return node && (node->Kind == pkNumber || node->Kind == pkBool) ? node->Number != 0
                                                                  : defaultValue;
}

QString TPlist::Str(QAnyStringView key) const {
  const TPlist* node = Get(key);
  return node && node->Kind == pkString ? node->Text : QString();
}

std::unique_ptr<TPlist> ParsePlist(QStringView text) {
  return TPlistReader(text).Read();
}

// Leaves r, g and b untouched on failure and ignores bytes after the twelfth.
bool PlistColor(const TPlist* node, double& r, double& g, double& b) {
  if (!node || node->Kind != pkData || node->Bytes.size() < 12) return false;
  const auto single = [&](int offset) {
    // The bytes are put in the machine's order first, then the bits are copied unchanged into a
    // float: 00 00 80 3F becomes 1.0.
    const quint32 bits = qFromLittleEndian<quint32>(node->Bytes.constData() + offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return double(value);
  };
  r = single(0);
  g = single(4);
  b = single(8);
  return true;
}
