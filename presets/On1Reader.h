#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "presets/ImportMapper.h"
#include "presets/ImportRecords.h"
#include "presets/Plist.h"

// ON1 presets (".onp"): a JSON object whose "settings" members each carry one preset's property
// list as Base64. Every value taken counts as approximated.

// Converts the filters of a property list's filter stack that this program can reproduce.
void MapOn1(const TPlist* root, TMapper& mapper);

// The presets of one file text, in order, and the category it names (empty when none). A preset
// whose data is not Base64, not UTF-8 or not a property list is dropped without a message. True
// when at least one preset was read.
bool ParseOnpPresets(QStringView text, const QString& fallbackName,
                     std::vector<TImportedPreset>& presets, QString& category);
