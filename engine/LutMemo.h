#pragma once

#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The last few tables of one kind, by the numbers they were built from. Looks are made by the
// dozen from one photo's edits (preset tiles, thumbnails, masks), and most share their tone table
// and curves; a table found here is the very one its fill would give. Any thread may use it.
template <typename TTable>
class TLutMemo {
 public:
  using TKey = std::vector<double>;

  // The table of key: a copy of the one kept, or fill's, which is then kept. Keys match bit for
  // bit, so 0 and -0 are two keys, as a fill might tell them apart.
  template <typename TFill>
  void Get(const TKey& key, TTable& table, const TFill& fill) {
    std::shared_ptr<const TTable> found;
    {
      std::lock_guard<std::mutex> guard(fLock);
      for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (it->first.size() == key.size() &&
            std::memcmp(it->first.data(), key.data(), key.size() * sizeof(double)) == 0) {
          found = it->second;
          fEntries.splice(fEntries.begin(), fEntries, it);
          break;
        }
    }
    if (found) {
      table = *found;
      return;
    }
    fill(table);
    auto made = std::make_shared<const TTable>(table);
    std::lock_guard<std::mutex> guard(fLock);
    fEntries.emplace_front(key, std::move(made));
    if (fEntries.size() > Capacity) fEntries.pop_back();
  }

 private:
  // Enough for every tile of the preset panels.
  static constexpr size_t Capacity = 128;
  std::mutex fLock;
  std::list<std::pair<TKey, std::shared_ptr<const TTable>>> fEntries;
};
