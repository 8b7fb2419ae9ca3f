/*
 * Looks a Windows font family up in a fixed table, taking the first row whose name matches;
 * "arial" gives "DejaVu Sans", and a name without a row comes back unchanged.
 */
#include "core/FontFamily.h"

#include <utility>

#include "core/TextFold.h"

namespace {

const std::pair<const char*, const char*> Substitutes[] = {
    {"Segoe UI", "DejaVu Sans"},         {"Arial", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},        {"Verdana", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},           {"Georgia", "DejaVu Serif"},
    {"Times New Roman", "DejaVu Serif"}, {"Courier New", "DejaVu Sans Mono"},
};

}  // namespace

QString InstalledFontFamily(const QString& family) {
  for (const auto& [windowsName, installed] : Substitutes)
    if (SameTextAscii(family, QLatin1String(windowsName))) return QLatin1String(installed);
  return family;
}
