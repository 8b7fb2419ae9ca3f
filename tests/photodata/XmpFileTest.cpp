/*
 * Checks how ratings, colour labels and keywords are read from and written to .xmp sidecars. Most
 * tests put a packet into a temporary folder, write marks over it and look at the result through
 * the reader under test, the raw bytes, or two views that do not use our code. Those views matter
 * because a mistake shared by our reader and writer would cancel out in a round trip. The tests
 * also fix what must survive a write: content of other programs, prefixes already bound, and files
 * that cannot be understood.
 */
#include "photodata/XmpFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include "tests/photodata/MarksFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

// The begin attribute holds the UTF-8 byte order mark itself, three bytes that an editor may hide.
// Tests compare these bytes exactly, including the CR LF that ends the line.
const QByteArray Header = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n";
const QByteArray Trailer = "\r\n<?xpacket end=\"w\"?>";
const char* const Namespaces =
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// A packet whose rdf:RDF holds the given descriptions, declaring the usual prefixes on the root.
QByteArray Packet(const QByteArray& descriptions) {
  // The descriptions go in unchecked, so a test can also pass a broken one to get a broken file.
  // Starting from a QByteArray makes the following + join strings, as two plain char pointers
  // cannot be added.
  return QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" ") + Namespaces + ">\n<rdf:RDF>\n" +
         descriptions + "\n</rdf:RDF>\n</x:xmpmeta>";
}

// Replaces a.xmp in the folder with the bytes and reads it back. A failed read is reported but
// does not stop the test, and the marks are then returned as the reader left them.
TXmpMarks Read(const TTempFolder& folder, const QByteArray& bytes) {
  folder.Write(QStringLiteral("a.xmp"), bytes);
  TXmpMarks marks;
  EXPECT_TRUE(ReadXmpMarks(folder.File(QStringLiteral("a.xmp")), marks));
  return marks;
}

// What exiftool, a reader independent of ours, finds in the file: one line per value, duplicates
// included.
QStringList ExifToolView(const QString& path) {
  QProcess exiftool;
  // -a keeps duplicate tags, -s prints tag names rather than descriptions, and -sep joins the
  // keywords with a bar, which gives lines such as "Subject=sea|sky".
  exiftool.start(QStringLiteral("exiftool"), {"-a", "-s", "-sep", "|", "-XMP-xmp:Rating",
                                              "-XMP-xmp:Label", "-XMP-dc:Subject", path});
  EXPECT_TRUE(exiftool.waitForFinished(30000)) << "exiftool is installed by scripts/setup";
  QStringList lines;
  for (const QString& line : QString::fromUtf8(exiftool.readAllStandardOutput()).split(u'\n')) {
    // Only the first " : " splits the line, so a value may contain another one. The name is
    // trimmed because exiftool pads it to a column, and the empty piece after the last line break
    // has no separator and is skipped.
    const qsizetype colon = line.indexOf(QStringLiteral(" : "));
    if (colon > 0) lines.append(line.left(colon).trimmed() + u'=' + line.mid(colon + 3));
  }
  return lines;
}

// The same view through Qt's namespace-aware reader, which unlike exiftool also takes RDF in the
// default namespace: every rating, label and keyword list of every rdf:Description.
QStringList NamespaceAwareView(const QString& path) {
  const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
  const QString xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
  const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader reader(&file);
  QStringList lines;
  QStringList items;
  // Depth is 1 inside the root element. While descriptionDepth is -1, a property would need depth
  // 0, which no start tag has, so xmp elements outside a description are not taken.
  int depth = 0;
  int descriptionDepth = -1;
  while (reader.readNext() != QXmlStreamReader::EndDocument && !reader.hasError()) {
    if (reader.isEndElement()) {
      if (--depth == descriptionDepth) descriptionDepth = -1;
      // The line is added at the end tag, when the items of all containers in this subject are
      // known: two Bags with "old" and "older" give "Subject=old|older".
      if (reader.namespaceUri() == dc && reader.name() == u"subject") {
        lines.append(QStringLiteral("Subject=") + items.join(u'|'));
      }
      continue;
    }
    if (!reader.isStartElement()) continue;
    ++depth;
    if (reader.namespaceUri() == rdf && reader.name() == u"Description") {
      descriptionDepth = depth;
      // Attributes come with the start tag, so their lines precede those of the child elements.
      // Expected lists rely on this file order.
      for (const QXmlStreamAttribute& a : reader.attributes()) {
        if (a.namespaceUri() == xmp)
          lines.append(a.name().toString() + u'=' + a.value().toString());
      }
    } else if (depth == descriptionDepth + 1 && reader.namespaceUri() == xmp) {
      lines.append(reader.name().toString() + u'=' + reader.readElementText());
      // readElementText has already consumed the end tag, so the branch for end tags will not see
      // it and the depth must be lowered here.
      --depth;
    } else if (depth == descriptionDepth + 1 && reader.namespaceUri() == dc &&
               reader.name() == u"subject") {
      // Without this, the keywords of an earlier subject would be repeated in the next one.
      items.clear();
    } else if (reader.namespaceUri() == rdf && reader.name() == u"li") {
      items.append(reader.readElementText());
      --depth;
    }
  }
  // Malformed XML ends the loop early, and the lines found so far could look like a complete
  // result.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return lines;
}

}  // namespace

TEST(XmpFileTest, NewFileHoldsTheExactPacket) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("IMG_1.xmp"));
  // mcAzure is stored under the label name Blue and must come back as mcAzure. The approval has no
  // place in the packet.
  ASSERT_TRUE(WriteXmpMarks(path, Marks(3, mcAzure, rsApproved, {"sea", "Été"})));
  EXPECT_EQ(
      folder.Read(QStringLiteral("IMG_1.xmp")),
      Header +
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kelvo\">\n"
          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
          "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"3\" xmp:Label=\"Blue\">\n"
          "   <dc:subject>\n"
          "    <rdf:Bag>\n"
          "     <rdf:li>sea</rdf:li>\n"
          "     <rdf:li>\xC3\x89t\xC3\xA9</rdf:li>\n"
          "    </rdf:Bag>\n"
          "   </dc:subject>\n"
          "  </rdf:Description>\n"
          " </rdf:RDF>\n"
          "</x:xmpmeta>" +
          Trailer);
  TXmpMarks read;
  ASSERT_TRUE(ReadXmpMarks(path, read));
  EXPECT_TRUE(read.HasRating && read.HasLabel && read.HasTags);
  EXPECT_EQ(read.Rating, 3);
  EXPECT_EQ(read.Color, mcAzure);
  EXPECT_EQ(read.Tags, QStringList({"sea", "Été"}));
  EXPECT_EQ(ExifToolView(path), QStringList({"Rating=3", "Label=Blue", "Subject=sea|Été"}));
}

TEST(XmpFileTest, NothingToWriteMakesNoFile) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  // None of these colours gives a label here, although a label "White" in an existing file is read
  // as mcWhite. With no stars and no keywords, nothing remains to be stored.
  for (TMarkColor color : {mcNone, mcOrange, mcWhite}) {
    TPhotoMarks marks = Marks(0, color, rsApproval);
    marks.Notes = QStringLiteral("notes never go to the .xmp");
    // Having nothing to store counts as success, and a file must not appear just for that.
    EXPECT_TRUE(WriteXmpMarks(path, marks));
    EXPECT_FALSE(folder.Exists(QStringLiteral("a.xmp")));
  }
  TXmpMarks read;
  EXPECT_FALSE(ReadXmpMarks(path, read));
}

TEST(XmpFileTest, RejectedIsRatingMinusOneAndZeroOnlyResetsARating) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  // The rejection wins over the three stars, so the file holds -1 and not 3.
  ASSERT_TRUE(WriteXmpMarks(path, Marks(3, mcNone, rsRejected)));
  TXmpMarks read;
  ASSERT_TRUE(ReadXmpMarks(path, read));
  EXPECT_TRUE(read.HasRating);
  EXPECT_EQ(read.Rating, -1);

  folder.Write(QStringLiteral("a.xmp"), Packet("<rdf:Description xmp:Rating=\"4\"/>"));
  // The file already has a rating, so 0 must replace the 4; leaving it out would let the old stars
  // stand.
  ASSERT_TRUE(WriteXmpMarks(path, Marks(0, mcRed, rsUnset)));
  read = Read(folder, folder.Read(QStringLiteral("a.xmp")));
  EXPECT_EQ(read.Rating, 0);
  EXPECT_EQ(read.Color, mcRed);

  folder.Write(QStringLiteral("a.xmp"), Packet("<rdf:Description xmp:Label=\"Red\"/>"));
  // Here the file has no rating, so 0 adds none. Only the label is removed and the keyword added.
  ASSERT_TRUE(WriteXmpMarks(path, Marks(0, mcOrange, rsUnset, {"t"})));
  read = Read(folder, folder.Read(QStringLiteral("a.xmp")));
  EXPECT_FALSE(read.HasRating);
  EXPECT_FALSE(read.HasLabel);  // orange removes the label
  EXPECT_EQ(read.Tags, QStringList({"t"}));
}

TEST(XmpFileTest, PrefixesInUseAreTakenAndNeverRebound) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  // The usual prefixes are both awkward here: the xmp namespace is already bound to xap, and dc
  // means something else on the description. The writer must therefore use xap and declare dc1,
  // since rebinding dc would change the meaning of the foreign dc:subject attribute.
  folder.Write(QStringLiteral("a.xmp"),
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\">"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description xmlns:dc=\"urn:not-dublin-core\" dc:subject=\"kept\"/>"
               "</rdf:RDF></x:xmpmeta>");
  ASSERT_TRUE(WriteXmpMarks(path, Marks(0, mcGreen, rsUnset, {"k"})));
  const QByteArray text = folder.Read(QStringLiteral("a.xmp"));
  EXPECT_TRUE(text.contains("xap:Label=\"Green\"")) << text.toStdString();
  EXPECT_FALSE(text.contains("xmlns:xmp="));
  EXPECT_TRUE(text.contains("xmlns:dc=\"urn:not-dublin-core\" dc:subject=\"kept\""));
  EXPECT_TRUE(text.contains("xmlns:dc1=\"http://purl.org/dc/elements/1.1/\""));
  // The packet has no line breaks, so the added elements get none either.
  EXPECT_TRUE(text.contains("<dc1:subject><rdf:Bag><rdf:li>k</rdf:li></rdf:Bag></dc1:subject>"));
  EXPECT_EQ(ExifToolView(path), QStringList({"Label=Green", "Subject=k"}));
}

TEST(XmpFileTest, ValuesAreRead) {
  const struct {
    const char* descriptions;
    // Only whole numbers from -1 to 5 count, and the first usable one wins. In the case with six
    // descriptions 6, -2, 2.5 and x are passed over, 5 is taken and the later 1 is ignored. Blanks
    // around the number do not matter.
    bool hasRating;
    int rating;
    // Case and outer blanks are ignored, so "blue" gives mcAzure. An unknown label such as
    // "Second" still counts as a label, with mcNone, whereas a blank one is skipped and the search
    // goes on to the next description.
    bool hasLabel;
    TMarkColor color;
    // Bag and Seq items are joined in order, duplicates included, but those in the unknown
    // container "other" are not. "sky, blue" loses its comma, and an item that is only a comma
    // vanishes. The second description's list is ignored. An empty Bag still counts as keywords
    // being present, while a subject in attribute form does not.
    bool hasTags;
    QStringList tags;
  } cases[] = {
      {"<rdf:Description xmp:Label=\"blue\"><xmp:Rating> 3 </xmp:Rating></rdf:Description>",
       true,
       3,
       true,
       mcAzure,
       false,
       {}},
      {"<rdf:Description xmp:Label=\" White \" xmp:Rating=\"-1\"/>",
       true,
       -1,
       true,
       mcWhite,
       false,
       {}},
      {"<rdf:Description xmp:Label=\"Second\"/>", false, 0, true, mcNone, false, {}},
      {"<rdf:Description xmp:Label=\"  \"/><rdf:Description><xmp:Label>Red</xmp:Label>"
       "</rdf:Description>",
       false,
       0,
       true,
       mcRed,
       false,
       {}},
      {"<rdf:Description xmp:Rating=\"6\"/><rdf:Description xmp:Rating=\"-2\"/>"
       "<rdf:Description xmp:Rating=\"2.5\"/><rdf:Description xmp:Rating=\"x\"/>"
       "<rdf:Description xmp:Rating=\"5\"/><rdf:Description xmp:Rating=\"1\"/>",
       true,
       5,
       false,
       mcNone,
       false,
       {}},
      {"<rdf:Description><dc:subject><rdf:Bag><rdf:li>sky, blue</rdf:li><rdf:li> sea </rdf:li>"
       "<rdf:li>,</rdf:li><rdf:li>sea</rdf:li></rdf:Bag><rdf:Seq><rdf:li>two</rdf:li></rdf:Seq>"
       "<other><rdf:li>not</rdf:li></other></dc:subject></rdf:Description>"
       "<rdf:Description><dc:subject><rdf:Bag><rdf:li>later</rdf:li></rdf:Bag></dc:subject>"
       "</rdf:Description>",
       false,
       0,
       false,
       mcNone,
       true,
       {"sky blue", "sea", "sea", "two"}},
      {"<rdf:Description><dc:subject><rdf:Bag/></dc:subject></rdf:Description>",
       false,
       0,
       false,
       mcNone,
       true,
       {}},
      {"<rdf:Description dc:subject=\"attribute\"/>", false, 0, false, mcNone, false, {}},
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.descriptions);
    const TXmpMarks read = Read(folder, Packet(c.descriptions));
    EXPECT_EQ(read.HasRating, c.hasRating);
    // Values are compared even when absent, so a rating that was passed over must not leave a
    // trace in the result.
    EXPECT_EQ(read.Rating, c.rating);
    EXPECT_EQ(read.HasLabel, c.hasLabel);
    EXPECT_EQ(read.Color, c.color);
    EXPECT_EQ(read.HasTags, c.hasTags);
    EXPECT_EQ(read.Tags, c.tags);
  }
}

TEST(XmpFileTest, ByteOrderMarksAnywhereAreIgnored) {
  TTempFolder folder;
  QByteArray text = Packet("<rdf:Description xmp:Rating=\"2\"/>");
  // A mark now stands before the first element inside the root, besides the one at the very start
  // of the file and the one in the header's begin attribute.
  text.insert(text.indexOf("<rdf:RDF"), "\xEF\xBB\xBF");
  const TXmpMarks read = Read(folder, "\xEF\xBB\xBF" + Header + text + Trailer);
  EXPECT_TRUE(read.HasRating);
  EXPECT_EQ(read.Rating, 2);
}

TEST(XmpFileTest, UnusableFilesAreNeitherReadNorWritten) {
  // Each text fails for its own reason: empty, no XML, an unclosed description, a wrong root, RDF
  // in no namespace or in the wrong one, and an entity from a DTD. The last is well formed, as
  // blanks may follow the root, so its 17 MiB size is what rules it out.
  const QByteArray texts[] = {
      "",
      "not xml",
      Packet("<rdf:Description xmp:Rating=\"1\">"),
      "<x:other xmlns:x=\"adobe:ns:meta/\"><rdf:RDF " + QByteArray(Namespaces) + "/></x:other>",
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><RDF/></x:xmpmeta>",
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><x:RDF/></x:xmpmeta>",
      "<!DOCTYPE x [<!ENTITY e \"1\">]>" + Packet("<rdf:Description xmp:Rating=\"&e;\"/>"),
      Packet("<rdf:Description xmp:Rating=\"1\"/>") + QByteArray(17 * 1024 * 1024, ' '),
  };
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  for (const QByteArray& text : texts) {
    // The cut keeps the trace short, since one text is over 17 MiB long.
    SCOPED_TRACE(text.left(100).toStdString());
    folder.Write(QStringLiteral("a.xmp"), text);
    TXmpMarks read;
    EXPECT_FALSE(ReadXmpMarks(path, read));
    EXPECT_FALSE(read.HasRating);
    EXPECT_FALSE(WriteXmpMarks(path, Marks(4, mcRed, rsUnset, {"x"})));
    // A refused write must leave the bytes as they were, for the file may mean something to
    // another program.
    EXPECT_EQ(folder.Read(QStringLiteral("a.xmp")), text);
  }
}

TEST(XmpFileTest, StructuredPropertiesRaiseAndLeaveTheFile) {
  // These are well-formed packets whose values are more than plain text. They raise EXmlError,
  // unlike an unusable file, which just gives false.
  const QByteArray texts[] = {
      Packet("<rdf:Description><xmp:Rating><rdf:value>3</rdf:value></xmp:Rating>"
             "</rdf:Description>"),
      Packet("<rdf:Description><xmp:Label>Red<!-- and -->Blue</xmp:Label></rdf:Description>"),
      Packet("<rdf:Description><dc:subject><rdf:Bag><rdf:li><rdf:value>a</rdf:value></rdf:li>"
             "</rdf:Bag></dc:subject></rdf:Description>"),
  };
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.toStdString());
    folder.Write(QStringLiteral("a.xmp"), text);
    TXmpMarks read;
    EXPECT_THROW(ReadXmpMarks(path, read), EXmlError);
  }
  // Only the rating and label texts are written to; the keyword text is checked for reading alone.
  for (int i = 0; i < 2; ++i) {
    folder.Write(QStringLiteral("a.xmp"), texts[i]);
    EXPECT_THROW(WriteXmpMarks(path, Marks(2, mcRed, rsUnset)), EXmlError);
    EXPECT_EQ(folder.Read(QStringLiteral("a.xmp")), texts[i]);
  }
}

// A sidecar as another program writes it: single quotes, the values in a second description, one
// in attribute form, a second rating beside it, keywords in a Seq, and an element of another
// program that must come through untouched.
TEST(XmpFileTest, AnotherProgramsFileIsUpdatedWhereItKeepsTheValues) {
  // Written with double quotes and single blanks between attributes, so that the bytes can be
  // searched for unchanged in the output.
  const QByteArray foreign =
      "<foo:history xmlns:foo=\"urn:foo\" foo:when=\"2024\">\n"
      "    <foo:step foo:n=\"1\">crop &amp; rotate</foo:step>\n"
      "    <foo:step/>\n"
      "   </foo:history>";
  const QByteArray text =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about=''\n"
      "  xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>\n"
      "  <tiff:Make>NIKON</tiff:Make>\n"
      " </rdf:Description>\n"
      " <rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2'\n"
      "  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
      "  <xmp:Label>Red</xmp:Label>\n"
      "  <xmp:Rating>5</xmp:Rating>\n"
      "  <dc:subject>\n"
      "   <rdf:Seq>\n"
      "    <rdf:li>old</rdf:li>\n"
      "   </rdf:Seq>\n"
      "  </dc:subject>\n"
      "  " +
      foreign +
      "\n"
      " </rdf:Description>\n"
      "</rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end='w'?>";
  TTempFolder folder;
  folder.Write(QStringLiteral("a.xmp"), text);
  const QString path = folder.File(QStringLiteral("a.xmp"));
  // Confirms the starting point: exiftool sees both ratings, the attribute with 2 and the element
  // with 5.
  ASSERT_EQ(ExifToolView(path), QStringList({"Rating=2", "Rating=5", "Label=Red", "Subject=old"}));

  ASSERT_TRUE(WriteXmpMarks(path, Marks(4, mcGreen, rsUnset, {"sea", "sky"})));
  // A single rating is left. Had only one of the two been updated, other programs could still show
  // the old one.
  EXPECT_EQ(ExifToolView(path), QStringList({"Rating=4", "Label=Green", "Subject=sea|sky"}));
  EXPECT_EQ(NamespaceAwareView(path), ExifToolView(path));
  const QByteArray written = folder.Read(QStringLiteral("a.xmp"));
  EXPECT_TRUE(written.contains(foreign)) << written.toStdString();
  EXPECT_TRUE(written.contains("<tiff:Make>NIKON</tiff:Make>"));
  // The keywords stay in the Seq the file had, rather than in the Bag a new file gets, and take
  // over the indent of the old item.
  EXPECT_TRUE(written.contains(
      "   <rdf:Seq>\n    <rdf:li>sea</rdf:li>\n    <rdf:li>sky</rdf:li>\n   </rdf:Seq>\n"));
  // The XML declaration and the single-quoted xpacket lines give way to our own header and
  // trailer.
  EXPECT_TRUE(written.startsWith(Header + "<x:xmpmeta"));
  EXPECT_TRUE(written.endsWith("</x:xmpmeta>" + Trailer));

  // Clearing removes the values wherever they are.
  ASSERT_TRUE(WriteXmpMarks(path, TPhotoMarks::None()));
  // The file had a rating, so it is reset to 0 instead of removed; label and keywords are gone.
  EXPECT_EQ(ExifToolView(path), QStringList({"Rating=0"}));
  EXPECT_TRUE(folder.Read(QStringLiteral("a.xmp")).contains(foreign));
}

// RDF in the default namespace, where unprefixed attributes are in no namespace at all.
TEST(XmpFileTest, RdfAsTheDefaultNamespaceIsUpdated) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  folder.Write(QStringLiteral("a.xmp"),
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <RDF xmlns=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <Description about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
               "   <xmp:Label>Red</xmp:Label>\n"
               "  </Description>\n"
               "  <Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"1\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
               "   <dc:subject><Bag><li>old</li></Bag><Bag><li>older</li></Bag></dc:subject>\n"
               "  </Description>\n"
               " </RDF>\n"
               "</x:xmpmeta>");
  ASSERT_EQ(NamespaceAwareView(path), QStringList({"Label=Red", "Rating=1", "Subject=old|older"}));
  ASSERT_TRUE(WriteXmpMarks(path, Marks(3, mcPurple, rsUnset, {"new"})));
  // The order shows that each value stayed in place: the label in the first description, the
  // rating in the second. The two Bags have become one.
  EXPECT_EQ(NamespaceAwareView(path), QStringList({"Label=Purple", "Rating=3", "Subject=new"}));
  // The new elements carry no prefix because the default namespace in scope already means RDF.
  EXPECT_TRUE(folder.Read(QStringLiteral("a.xmp"))
                  .contains("<dc:subject><Bag><li>new</li></Bag></dc:subject>"));
  TXmpMarks read;
  ASSERT_TRUE(ReadXmpMarks(path, read));
  EXPECT_EQ(read.Tags, QStringList({"new"}));
}

TEST(XmpFileTest, PacketWithoutDescriptionGetsOne) {
  TTempFolder folder;
  const QString path = folder.File(QStringLiteral("a.xmp"));
  folder.Write(QStringLiteral("a.xmp"),
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <RDF "
               "xmlns=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n </RDF>\n</x:xmpmeta>");
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, so
  // "\x01b" would be the single character 0x1B. The control character cannot stand in XML and is
  // left out, which gives the keyword "ab".
  ASSERT_TRUE(WriteXmpMarks(path, Marks(1, mcYellow, rsUnset,
                                        {"a\x01"
                                         "b"})));
  EXPECT_EQ(NamespaceAwareView(path), QStringList({"Rating=1", "Label=Yellow", "Subject=ab"}));
  // The new element uses the default namespace, but an attribute gets a namespace only through a
  // prefix, so rdf is declared on the description as well.
  EXPECT_TRUE(folder.Read(QStringLiteral("a.xmp")).contains("<Description xmlns:rdf="));
}
