/*
 * Turns a table of compact text definitions into presets and keeps the built-in preset folder on
 * disk in step with it. PresetOf builds one preset from a row, and ReadSpec parses the row's text
 * into groups and values, throwing on any part it does not know. InstallBuiltInPresets goes
 * through the rows first, writing files that differ and collecting the paths to keep, and only
 * then deletes other preset files and empty folders. That order matters: a row that fails to parse
 * throws before anything is deleted.
 */
#include "presets/BuiltInPresets.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <vector>

#include "core/FileUtils.h"
#include "core/KelvoError.h"
#include "engine/EditGroups.h"
#include "presets/DecimalText.h"

namespace {

// Luminance curves shared by several rows, as JSON lists of [x, y] points.
constexpr char CurveCinema[] = "[[0,0.02],[0.3,0.27],[0.7,0.73],[1,0.98]]";
// Black is lifted from 0 to 0.08 and white lowered from 1 to 0.94, which narrows the range at both
// ends. The text is copied into a definition as it stands, so a curve must not contain ";", at
// which ReadSpec would cut it.
constexpr char CurveFaded[] = "[[0,0.08],[0.3,0.29],[0.7,0.72],[1,0.94]]";
constexpr char CurveMatte[] = "[[0,0.07],[0.25,0.26],[0.75,0.77],[1,0.95]]";
// The ends stay fixed while 0.25 drops to 0.21 and 0.75 rises to 0.79, which adds contrast evenly
// on both sides of the middle.
constexpr char CurveS[] = "[[0,0],[0.25,0.21],[0.75,0.79],[1,1]]";
constexpr char CurveSoftBw[] = "[[0,0.05],[0.5,0.5],[1,0.97]]";
// The same shape as CurveS at half its strength: the quarter points move by 0.02 instead of 0.04.
constexpr char CurveMild[] = "[[0,0],[0.25,0.23],[0.75,0.77],[1,1]]";
// The fixed point at 0.5 keeps middle tones in place while 0.2 falls by 0.06 and 0.8 rises by
// 0.08.
constexpr char CurveVelvia[] = "[[0,0],[0.2,0.14],[0.5,0.5],[0.8,0.88],[1,1]]";
// Steeper than the other curves pinned at 0.5: the point at 0.18 is halved to 0.09, and 0.82 rises
// by 0.10.
constexpr char CurveHard[] = "[[0,0],[0.18,0.09],[0.5,0.5],[0.82,0.92],[1,1]]";
constexpr char CurveNeon[] = "[[0,0],[0.22,0.15],[0.5,0.5],[0.82,0.9],[1,1]]";
// The other curves with a point at 0.5 leave it there; this one lowers it to 0.44 and ends at
// 0.97, so the whole picture gets darker and not just more contrasty.
constexpr char CurveNight[] = "[[0,0],[0.25,0.18],[0.5,0.44],[0.85,0.82],[1,0.97]]";
// Every mixer band without saturation: the black-and-white rows.
constexpr char BwSat[] =
    "g.mixRedSat=-100;g.mixOrangeSat=-100;g.mixYellowSat=-100;g.mixGreenSat=-100;"
    "g.mixAquaSat=-100;g.mixBlueSat=-100;g.mixPurpleSat=-100;g.mixMagentaSat=-100";

// A definition is "groups=" with the replaced groups joined by ",", then ";"-separated parts of an
// edit key of the whole photo, "=" and a number or (beginning with "[") a JSON text.
struct TBuiltInDef {
  // Serves as preset id, as file name and as the end of the translation key, so changing it makes
  // the next install write a new file and delete the old one.
  const char* Id;
  // Also the name of the folder the preset file is put in, so it has to be valid as a single path
  // component.
  const char* Collection;
  // Checked only when ReadSpec parses it, so a mistake here shows up as an exception when the
  // preset is built.
  QString Spec;
};

// clang-format off
const std::vector<TBuiltInDef>& Defs() {
  // Built once, on the first call. The position of a row decides the order number of its preset,
  // so inserting a row renumbers those after it. The shared curve and mixer texts carry no ";" at
  // either end, so the rows put one between the pieces. The matte row joins to "groups=curve", a
  // g.curveLuma part with the list and "g.contrast=-4", which makes one group and two values.
  static const std::vector<TBuiltInDef> defs = {
    {"vivid", "Classics", QStringLiteral("groups=color;g.vibrance=35;g.saturation=12;g.contrast=10;g.clarity=10")},
    {"muted", "Classics", QStringLiteral("groups=color;g.saturation=-22;g.vibrance=-8;g.contrast=-6")},
    {"warm", "Classics", QStringLiteral("groups=grading;g.gradeGlobalHue=38;g.gradeGlobalSat=14;g.gradeHighlightsHue=45;g.gradeHighlightsSat=10")},
    {"cool", "Classics", QStringLiteral("groups=grading;g.gradeGlobalHue=215;g.gradeGlobalSat=14;g.gradeShadowsHue=225;g.gradeShadowsSat=10")},
    {"cinematic", "Classics", QStringLiteral("groups=grading,curve;g.gradeShadowsHue=195;g.gradeShadowsSat=32;g.gradeHighlightsHue=38;g.gradeHighlightsSat=26;g.contrast=12;g.saturation=-6;g.curveLuma=") + CurveCinema},
    {"portrait", "Classics", QStringLiteral("groups=;g.texture=-18;g.clarity=-8;g.highlights=-12;g.shadows=10;g.vibrance=8")},
    {"landscape", "Classics", QStringLiteral("groups=;g.clarity=20;g.dehaze=12;g.vibrance=25;g.contrast=10;g.shadows=15;g.highlights=-15")},
    {"fadedFilm", "Classics", QStringLiteral("groups=curve,grading,color;g.curveLuma=") + CurveFaded + ";g.saturation=-14;g.gradeShadowsHue=200;g.gradeShadowsSat=12;g.gradeHighlightsHue=45;g.gradeHighlightsSat=8"},
    {"matte", "Classics", QStringLiteral("groups=curve;g.curveLuma=") + CurveMatte + ";g.contrast=-4"},
    {"dramatic", "Classics", QStringLiteral("groups=;g.contrast=30;g.clarity=30;g.highlights=-30;g.shadows=20;g.dehaze=10;g.vibrance=-8;g.whites=10;g.blacks=-10")},
    {"highKey", "Classics", QStringLiteral("groups=;g.exposure=0.5;g.shadows=30;g.blacks=12;g.contrast=-10;g.whites=10")},
    {"lowKey", "Classics", QStringLiteral("groups=;g.exposure=-0.4;g.contrast=25;g.highlights=-20;g.blacks=-15;g.saturation=-8")},
    {"crisp", "Classics", QStringLiteral("groups=detail;g.sharpAmount=60;g.sharpRadius=1;g.sharpMasking=20;g.texture=15")},
    {"denoise", "Classics", QStringLiteral("groups=detail;g.noiseLum=25;g.noiseColor=40")},
    {"bwClassic", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.saturation=-100;g.contrast=18;g.curveLuma=") + CurveS},
    {"bwHigh", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.saturation=-100;g.contrast=40;g.blacks=-25;g.whites=20;g.clarity=25")},
    {"bwSoft", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.saturation=-100;g.contrast=-12;g.shadows=20;g.curveLuma=") + CurveSoftBw},
    {"bwRed", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.contrast=15;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=45;g.mixOrangeLum=35;g.mixYellowLum=20;g.mixGreenLum=-10;g.mixAquaLum=-25;g.mixBlueLum=-45;g.mixPurpleLum=-30"},
    {"bwYellow", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.contrast=15;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=15;g.mixOrangeLum=25;g.mixYellowLum=35;g.mixGreenLum=10;g.mixAquaLum=-10;g.mixBlueLum=-30;g.mixPurpleLum=-20"},
    {"bwOrange", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.contrast=15;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=30;g.mixOrangeLum=40;g.mixYellowLum=30;g.mixGreenLum=-5;g.mixAquaLum=-25;g.mixBlueLum=-45;g.mixPurpleLum=-25"},
    {"bwGreen", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.contrast=15;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=-25;g.mixOrangeLum=-15;g.mixYellowLum=25;g.mixGreenLum=45;g.mixAquaLum=15;g.mixBlueLum=-20;g.mixPurpleLum=-15;g.mixMagentaLum=-20"},
    {"bwBlue", "B&W", QStringLiteral("groups=color,mixer,grading,curve;g.contrast=15;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=-35;g.mixOrangeLum=-40;g.mixYellowLum=-30;g.mixGreenLum=-15;g.mixAquaLum=30;g.mixBlueLum=50;g.mixPurpleLum=30;g.mixMagentaLum=15"},
    {"filmProvia", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=8;g.saturation=6;g.vibrance=6;g.curveLuma=") + CurveMild},
    {"filmVelvia", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=20;g.saturation=26;g.vibrance=10;g.blacks=-12;g.highlights=-8;g.curveLuma=") + CurveVelvia + ";g.mixRedSat=14;g.mixYellowSat=8;g.mixGreenSat=14;g.mixAquaSat=10;g.mixBlueSat=16;g.mixBlueLum=-10;g.mixMagentaSat=8"},
    {"filmAstia", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=-6;g.saturation=-2;g.vibrance=10;g.highlights=-10;g.shadows=8;g.mixOrangeSat=6;g.mixOrangeLum=6;g.mixRedLum=4;g.mixBlueSat=-6")},
    {"filmClassicChrome", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=14;g.saturation=-18;g.curveLuma=") + CurveCinema + ";g.gradeHighlightsHue=48;g.gradeHighlightsSat=7;g.gradeShadowsHue=215;g.gradeShadowsSat=8;g.mixBlueSat=-28;g.mixAquaSat=-22;g.mixGreenSat=-24;g.mixRedSat=-4;g.mixBlueLum=-8"},
    {"filmProNegHi", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=18;g.saturation=6;g.vibrance=8;g.highlights=-8;g.curveLuma=") + CurveMild + ";g.mixOrangeLum=5;g.mixOrangeSat=4;g.mixGreenSat=-6;g.mixBlueSat=6"},
    {"filmClassicNeg", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=24;g.saturation=8;g.vibrance=6;g.blacks=-8;g.curveLuma=") + CurveVelvia + ";g.gradeShadowsHue=178;g.gradeShadowsSat=24;g.gradeMidtonesHue=165;g.gradeMidtonesSat=6;g.gradeHighlightsHue=40;g.gradeHighlightsSat=14;g.mixRedSat=12;g.mixGreenSat=8"},
    {"filmEterna", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=-8;g.saturation=-20;g.shadows=14;g.highlights=-14;g.curveLuma=") + CurveCinema + ";g.gradeShadowsHue=192;g.gradeShadowsSat=9;g.gradeHighlightsHue=42;g.gradeHighlightsSat=5"},
    {"filmKodachrome", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=18;g.saturation=8;g.vibrance=6;g.curveLuma=") + CurveMild + ";g.gradeGlobalHue=42;g.gradeGlobalSat=7;g.gradeHighlightsHue=46;g.gradeHighlightsSat=12;g.mixRedSat=22;g.mixRedLum=-6;g.mixOrangeSat=10;g.mixBlueSat=16;g.mixBlueLum=-14;g.mixAquaSat=-10"},
    {"filmPortra", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=-4;g.saturation=-6;g.vibrance=8;g.shadows=10;g.highlights=-8;g.curveLuma=") + CurveMatte + ";g.gradeHighlightsHue=50;g.gradeHighlightsSat=8;g.gradeShadowsHue=195;g.gradeShadowsSat=5;g.mixOrangeSat=8;g.mixOrangeLum=6;g.mixGreenSat=-24;g.mixAquaSat=-12;g.mixBlueSat=-10"},
    {"filmEktar", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.contrast=18;g.saturation=22;g.vibrance=10;g.clarity=8;g.curveLuma=") + CurveMild + ";g.mixRedSat=18;g.mixOrangeSat=8;g.mixBlueSat=14;g.mixBlueLum=-8;g.mixGreenSat=6"},
    {"filmAcros", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.grainAmount=12;g.grainSize=18;g.contrast=22;g.blacks=-12;g.curveLuma=") + CurveS + ";" + BwSat + ";g.mixRedLum=20;g.mixOrangeLum=15;g.mixYellowLum=8;g.mixBlueLum=-20;g.mixAquaLum=-10"},
    {"filmTriX", "Film", QStringLiteral("groups=color,mixer,grading,curve,grain;g.grainAmount=42;g.grainSize=42;g.contrast=30;g.blacks=-15;g.whites=10;g.clarity=14;g.curveLuma=") + CurveHard + ";" + BwSat + ";g.mixRedLum=15;g.mixOrangeLum=12;g.mixYellowLum=8;g.mixGreenLum=4;g.mixBlueLum=-10"},
    {"foratura", "Special", QStringLiteral("groups=color,mixer,grading,curve,detail,grain;g.grainAmount=30;g.grainSize=30;g.curveLuma=") + CurveHard + ";g.contrast=45;g.blacks=-30;g.whites=25;g.highlights=-15;g.clarity=45;g.texture=40;g.dehaze=12;g.sharpAmount=75;g.sharpRadius=1.2;g.sharpMasking=20;" + BwSat + ";g.mixRedLum=35;g.mixOrangeLum=25;g.mixYellowLum=15;g.mixGreenLum=-5;g.mixAquaLum=-20;g.mixBlueLum=-35;g.mixPurpleLum=-20"},
    {"cyberpunk", "Special", QStringLiteral("groups=color,mixer,grading,curve;g.curveLuma=") + CurveNeon + ";g.contrast=30;g.blacks=-14;g.shadows=-4;g.highlights=10;g.vibrance=28;g.saturation=18;g.clarity=24;g.texture=10;g.dehaze=8;g.gradeShadowsHue=270;g.gradeShadowsSat=52;g.gradeShadowsLum=-4;g.gradeMidtonesHue=305;g.gradeMidtonesSat=22;g.gradeHighlightsHue=330;g.gradeHighlightsSat=55;g.gradeBlend=65;g.gradeBalance=-5;g.mixRedHue=-45;g.mixRedSat=30;g.mixOrangeHue=-30;g.mixOrangeSat=15;g.mixYellowHue=35;g.mixYellowSat=40;g.mixGreenSat=80;g.mixAquaSat=85;g.mixBlueSat=35;g.mixPurpleSat=50;g.mixMagentaSat=75;g.mixMagentaLum=8"},
    {"nightPlus", "Special", QStringLiteral("groups=color,mixer,grading,curve;g.curveLuma=") + CurveNight + ";g.exposure=-0.55;g.contrast=22;g.highlights=-30;g.whites=-8;g.shadows=12;g.blacks=-22;g.vibrance=12;g.clarity=12;g.gradeShadowsHue=228;g.gradeShadowsSat=28;g.gradeHighlightsHue=215;g.gradeHighlightsSat=10;g.mixRedSat=55;g.mixRedLum=8;g.mixOrangeSat=12;g.mixMagentaSat=42;g.mixPurpleSat=45;g.mixBlueSat=65;g.mixBlueLum=15;g.mixAquaSat=25;g.mixGreenSat=-25;g.mixYellowSat=-20"},
  };
  return defs;
}
// clang-format on

[[noreturn]] void Fail(const char* format, const QString& id, const QString& what) {
  // Both arguments are filled in by one call, so a "%1" or "%2" inside the reported text is shown
  // as it is and not replaced in turn.
  throw EInvalidOperation(QString::fromLatin1(format).arg(id, what));
}

void ReadSpec(const QString& id, const QString& spec, TEditSnapshot& snapshot) {
  // Empty parts are kept by split, so a doubled or trailing ";" yields a part without "=" and is
  // reported as an error.
  for (const QString& part : spec.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    // The position is -1 without a "=" and 0 with nothing in front of it; both are refused, so a
    // key is never empty.
    if (equals <= 0) Fail("Preset %1: bad part \"%2\"", id, part);
    const QString key = part.left(equals);
    const QString value = part.mid(equals + 1);
    if (key == u"groups") {
      // Splitting an empty text would still give one empty name and fail as an unknown group.
      // "groups=" in the portrait row is valid and lists none.
      if (value.isEmpty()) continue;
      for (const QString& name : value.split(u',')) {
        int group = 0;
        // The bound is tested before the key table is indexed, so an unknown name stops at
        // EditGroupCount without reading past the last key.
        while (group < EditGroupCount && name != QLatin1StringView(EditGroupKeys[size_t(group)]))
          ++group;
        if (group == EditGroupCount) Fail("Preset %1: unknown group \"%2\"", id, name);
        // The position in EditGroupKeys is cast straight to the enum, so both must keep the same
        // order.
        snapshot.Groups = snapshot.Groups.With(TEditGroup(group));
      }
      continue;
    }
    TEditGroup group;
    // Only the success of the lookup is used. The group found is not compared with those listed,
    // so a row may set keys outside them, as portrait does with no groups at all.
    if (!EditGroupOfKey(key, group)) Fail("Preset %1: unknown key \"%2\"", id, key);
    TEditValue editValue;
    if (value.startsWith(u'[')) {
      // The list is stored as text without being parsed here, so a malformed curve passes this
      // point unnoticed.
      editValue = TEditValue{evJson, 0, value};
    } else {
      double number = 0;
      // Text that is no number stops the row instead of counting as 0: "-0.55" from the nightPlus
      // row is stored as a number, while an empty value or a word is an error.
      if (!ReadDecimal(value, number)) Fail("Preset %1: bad number \"%2\"", id, value);
      editValue = TEditValue{evNumber, number, {}};
    }
    // Values keep the order of the definition, and a key given twice is stored twice.
    snapshot.Values.push_back({key, editValue});
  }
}

// Whether the file holds exactly these bytes; only a regular file is read.
bool FileHolds(const QString& fileName, const QByteArray& bytes) {
  QByteArray present;
  // A file that cannot be read counts as different, so the installer writes it again.
  return TryReadStoredFile(fileName, bytes.size(), present) && present == bytes;
}

void MakeFolder(const QString& folder) {
  // Cleared so that a value left by an earlier call is not reported as the reason. If mkpath fails
  // without setting errno, the generic EIO stands in. A folder that already exists is no failure.
  errno = 0;
  if (!QDir().mkpath(folder))
    RaiseSystemError(QStringLiteral("Cannot create folder"), folder, errno ? errno : EIO);
}

}  // namespace

TPreset PresetOf(int row) {
  // The check uses the declared count and the index below is not checked again, so the table must
  // have at least BuiltInPresetCount rows.
  if (row < 0 || row >= BuiltInPresetCount)
    throw EArgumentError(QStringLiteral("No built-in preset %1").arg(row));
  const TBuiltInDef& def = Defs()[size_t(row)];
  TPreset preset;
  preset.Category = pcBuiltIn;
  preset.Id = QString::fromLatin1(def.Id);
  // The id doubles as the plain name, and the key built from it ("preset.builtin.vivid") is there
  // for looking up a translated one.
  preset.Name = preset.Id;
  preset.NameKey = QStringLiteral("preset.builtin.") + preset.Id;
  // Orders start at 1, so row 0 gets 1.
  preset.Order = row + 1;
  preset.Collection = QString::fromLatin1(def.Collection);
  preset.FileName =
      QDir(PresetCategoryPath(pcBuiltIn))
          .filePath(preset.Collection + u'/' + preset.Id + QLatin1StringView(PresetFileExt));
  // Runs last and throws on a bad definition, so a half-read preset never reaches a caller.
  ReadSpec(preset.Id, def.Spec, preset.Snapshot);
  return preset;
}

void InstallBuiltInPresets() {
  const QString root = PresetCategoryPath(pcBuiltIn);
  // Creates the root even before the first row is built, so a missing folder that cannot be made
  // is reported at once.
  MakeFolder(root);
  // Paths are compared exactly: file names are case-sensitive here.
  QSet<QString> keep;
  for (int row = 0; row < BuiltInPresetCount; ++row) {
    const TPreset preset = PresetOf(row);
    // Cleaned here and again in the scan below, so that two spellings of one path, such as with a
    // doubled slash, compare as equal. Without that a file just written could be taken for a stale
    // one.
    keep.insert(QDir::cleanPath(preset.FileName));
    MakeFolder(QFileInfo(preset.FileName).absolutePath());
    // A second start finds every file as it would write it and writes none.
    if (!FileHolds(preset.FileName, PresetToText(preset).toUtf8())) WritePreset(preset);
  }

  // Whatever else lies below: files of rows an older table had, and stray copies. Links are
  // removed themselves, and never walked into.
  QStringList stale;
  // Hidden entries are listed as well, and the System flag brings in links whose target does not
  // exist, which a plain file listing leaves out.
  QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Files without a preset file name are left alone, even in this folder.
    if (IsPresetFileName(it.fileName()) && !keep.contains(QDir::cleanPath(path)))
      stale.append(path);
  }
  // The paths were gathered first, so nothing is deleted while the iterator is still walking the
  // folders. The result of unlink is ignored: a file that cannot be removed stays and is tried
  // again on the next install.
  for (const QString& path : stale)
    ::unlink(QFile::encodeName(path).constData());

  QDir folder(root);
  // Runs after the deletions, since they are what may have emptied a folder. Only folders directly
  // below the root are tried, and the list of names is complete before the first one is removed.
  for (const QString& name :
       folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
    folder.rmdir(name);  // only an empty folder goes
}
