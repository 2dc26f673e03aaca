// Index bag of the table engine: one order of a table in a file of our own layout, a
// B+tree of fixed-size pages holding (key, record number) entries in byte order. The
// header carries the key expression, key type and length, a generation counter that
// every write bumps (so other stations drop their page caches) and a dirty mark that
// stays set when a writer dies half-way (so the bag is rebuilt instead of trusted).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbf/os_file.h"

namespace kv::dbf::detail {

inline constexpr int kBagPageSize = 4096;
// Pages one bag keeps in memory at most (64 MiB: the orders of a million rows); tests
// lower it to make a bag outgrow its cache.
extern std::size_t bag_cache_pages;
inline constexpr int kMaxKeyLength = 240;

// What a bag says about itself and the table it was built for.
struct BagInfo {
  std::string expression;
  char key_type = 'C';  // C text, N number (order-preserving bytes), D date (DTOS), L
  int key_length = 0;
  std::uint64_t generation = 0;
  bool dirty = false;
  std::uint32_t indexed_records = 0;  // rows 1..n were indexed by writers that kept it
  std::uint32_t table_stamp = 0;      // rewrite stamp of the table it belongs to
  std::uint16_t table_header = 0;     // header and row size of that table
  std::uint16_t table_record = 0;
  std::uint64_t entries = 0;
};

// Position of an order on one entry. The page and slot are trusted only while the bag's
// version equals the one recorded; otherwise the entry bytes find the place again.
struct Cursor {
  std::vector<std::uint8_t> entry;  // key + record number (big-endian)
  std::uint32_t page = 0;
  int slot = 0;
  std::uint64_t version = ~0ull;
  bool at_end = true;     // past the last entry
  bool at_start = false;  // before the first entry
};

// retry: a reader working without the index lock met a page it had not cached and found,
// once locked, that a writer had changed the bag meanwhile; the step is run again.
enum class BagStatus { ok, io, damaged, retry };

// Lets a bag read without the table's index lock take it on demand.
class LockGate {
 public:
  virtual ~LockGate() = default;
  virtual bool lock_for_read() = 0;
};

// The looks at the bags' folders made while a table takes its index byte once: each
// folder is looked at once for all of its bags. Cleared at every taking of the byte, so
// no look outlives the lock it was made under.
class FolderLooks {
 public:
  void clear() { used_ = 0; }
  // The folder's stamp, looked at now or earlier since the last clear; false when the
  // folder could not be examined.
  bool look(const std::string& folder, FolderStamp& out);

 private:
  struct Look {
    std::string folder;
    FolderStamp stamp;
    bool good = false;
  };
  std::vector<Look> looks_;  // the first used_ are current; the rest keep their room
  std::size_t used_ = 0;
};

// How old a folder's last change must be, when its bag was found at its path, before an
// unchanged stamp of the folder is taken for an unchanged bag: a change made within the
// granularity of the folder's clock (a tick of the system's coarse clock, two seconds
// on some shared drives) could leave the stamp as it was. Three seconds on a shared
// drive or any file system not known; on a local disk of this machine (its times
// stamped by this kernel's clock, in ticks of at most 10 ms) a tenth of a second. Tests
// lower both to reach the settled state without waiting.
extern std::int64_t stamp_settled_ns;
extern std::int64_t local_stamp_settled_ns;

// The points of a new row's write where a station killed there leaves the files in a
// state of their own: the row (and its count) written, its entries not yet; one bag's
// page written, its header not yet. When set, called at each (tests stop a process there
// to kill it); never set in the program.
enum class WriteStep { row_written, page_written };
extern void (*write_step_hook)(WriteStep step);

class Bag {
 public:
  // Reads and checks the header. damaged: not a bag of ours or an unreadable header.
  static std::unique_ptr<Bag> open(const std::string& path, BagStatus& status, int& errno_out);
  // The bag build() has just written whole into `file`, still held under the index byte:
  // taken as it is, with no second opening by name, and noted as sound without the walk
  // of its leaves an opening makes (every page was written from the sorted entries).
  static std::unique_ptr<Bag> open_built(const std::string& path, File file, BagStatus& status,
                                         int& errno_out);
  // Notes a bag written from a sound state as sound, as its file is when it closes (see
  // flush).
  ~Bag();

  // Before a bag file is deleted: marks its header (which every station holding it reads
  // from its mapping) so that their next index use looks for the file at the path again,
  // readers included, instead of trusting their cache until their next look at the path.
  // A file that is not a bag of ours is left as it is.
  static void mark_removed(const std::string& path);

  const std::string& path() const { return path_; }
  // False when the bag's path no longer names the file held open (another station
  // deleted the bag or put a new one in its place).
  bool still_at_path();
  // The same for a use under the index byte: the bag's folder is looked at (once per
  // taking of the byte for all bags of that folder) and, when no name in it changed
  // since the bag was last found at its path, the bag itself is not looked at.
  bool still_at_path(FolderLooks& looks);
  // The same for reads: a check made less than kRecheckNs ago is taken as it is.
  bool still_at_path_for_read();
  const BagInfo& info() const { return info_; }
  int entry_size() const { return info_.key_length + 4; }

  // Re-reads the header; drops the page cache when another writer changed the bag.
  // changed tells whether the generation moved (or the bag was rebuilt).
  BagStatus refresh(bool& changed);

  // Reading without the index lock: possible while the header on disk is clean and of
  // the generation the cache holds; the first page missing from the cache then takes
  // the lock through the gate. usable = false: take the lock first. trust_recent: a
  // header found so less than kRecheckNs ago is not read again (the steps of a walk).
  BagStatus begin_unlocked(LockGate* gate, bool& usable, bool trust_recent = false);
  // Ends such a read. False when a writer touched the bag since it began (the header on
  // disk moved, or the lock taken on the way found a newer generation): rows read
  // meanwhile may be newer than the cached entries that led to them. row_checked: the
  // caller checked the row it read against the entry that led to it, so the header is
  // not read again (only a lock taken on the way tells).
  bool end_unlocked(bool row_checked = false);

  // ---- reading (the caller holds the table's index lock in shared mode, or reads
  // without it after begin_unlocked)
  // First entry >= target (entry_size bytes).
  BagStatus lower_bound(const std::uint8_t* target, Cursor& cursor);
  BagStatus first(Cursor& cursor);
  BagStatus last(Cursor& cursor);
  BagStatus next(Cursor& cursor);
  BagStatus prev(Cursor& cursor);
  // True when the cursor's page and slot can be used as they are.
  bool cursor_current(const Cursor& cursor) const { return cursor.version == version_; }

  // ---- writing (the caller holds the index write lock in shared mode). Both are
  // tolerant: inserting an entry that is there, or erasing one that is not, does nothing.
  BagStatus insert(const std::uint8_t* entry);
  BagStatus erase(const std::uint8_t* entry);
  void note_indexed(std::uint32_t records);
  // For the changes that follow until the next flush(): they only put in the entries of
  // rows the table holds, or is about to hold, past the bag's indexed_records, which a
  // writer killed before its flush leaves to be caught up (catch-up inserts are
  // tolerant). When they then stay within one page the file already holds, neither
  // insert nor write_pages() marks the header half-written: flush() writes that page,
  // then the clean header with the next generation and the new indexed_records. A writer
  // killed between the two leaves the entries ahead of the header, which still counts
  // the rows as not taken in, so the next writer's catch-up puts in the same entries
  // again. Changes of more pages (a split) are marked as any others. Ignored while
  // changes are pending.
  void allow_unmarked();
  // Writes the changed pages and a clean header with the next generation; a page write
  // that fails leaves the pages changed in the cache, to be written at the next flush,
  // and the header marked half-written. Once changed pages were lost, damaged.
  BagStatus flush();
  // Writes the changed pages only: the header stays marked half-written on disk until
  // flush(), so a writer killed before it finishes its row leaves a bag that is rebuilt.
  // Changes allowed unmarked that stayed within one page are left to flush().
  BagStatus write_pages();
  bool has_changes() const { return modified_; }

  // ---- building: rewrites the file in place from entries delivered in sorted order.
  using EntrySource = std::function<bool(std::uint8_t* entry)>;  // false at the end
  static BagStatus build(File& file, const BagInfo& info, const EntrySource& source,
                         int& errno_out);
  // Reopens the file after build() so the cache matches the new content.
  BagStatus reload();

  File& file() { return file_; }

 private:
  struct Page {
    std::vector<std::uint8_t> data;
    bool dirty = false;
    bool fresh = false;  // added here and not yet on disk: written whole, to the page's end
    std::uint64_t used = 0;
  };
  Bag(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}
  static std::unique_ptr<Bag> from_file(const std::string& path, File file, bool built,
                                        BagStatus& status, int& errno_out);

  BagStatus read_header(BagInfo& info, std::uint32_t& root, std::uint32_t& pages);
  // Damaged when the leaves hold fewer entries than the header counts. The file found in
  // `state` before the header was read; a bag whose leaves pass is remembered as sound.
  BagStatus check_leaves(const FileState& state);
  // Whether this process found the bag sound, or wrote it from a state found sound, as
  // it is now: same file, same state, same header (see sound_bags in bag.cpp).
  bool known_sound(const FileState& state) const;
  void remember_sound(const FileState* state);
  BagStatus write_header(bool dirty);
  BagStatus page(std::uint32_t number, Page*& out);
  Page* cached(std::uint32_t number) {  // the cached page of that number, or null
    return number < by_number_.size() ? by_number_[number] : nullptr;
  }
  Page& keep(std::uint32_t number, Page&& page);  // into the cache
  void forget(std::uint32_t number);              // out of it
  void forget_all();
  BagStatus new_page(bool leaf, Page*& out, std::uint32_t& number);
  void drop_cache();
  void touch(Page& page);  // marks a cached page as changed
  BagStatus write_dirty();
  BagStatus trim_cache();
  BagStatus mark_dirty();
  BagStatus mark_on_disk();  // the half-written mark, unless it is there already
  bool one_page_changed();   // the pending changes are one page the file holds
  BagStatus descend(const std::uint8_t* target, std::vector<std::pair<std::uint32_t, int>>& path,
                    std::uint32_t& leaf);
  // The leaf of the target and the slot where it is or would go.
  BagStatus find_in_leaf(const std::uint8_t* target,
                         std::vector<std::pair<std::uint32_t, int>>& path, std::uint32_t& leaf,
                         Page*& page, int& slot);
  BagStatus settle(std::uint32_t number, int slot, int direction, Cursor& cursor,
                   bool stepping = false);
  BagStatus split_leaf(std::uint32_t leaf_no, std::vector<std::pair<std::uint32_t, int>>& path);
  BagStatus insert_separator(std::vector<std::pair<std::uint32_t, int>>& path, int level,
                             const std::uint8_t* separator, std::uint32_t right);
  void set_cursor(Cursor& cursor, std::uint32_t page_no, int slot, const Page& page);
  template <class Step>
  BagStatus restartable(Cursor& cursor, Step step);
  BagStatus lower_bound_once(const std::uint8_t* target, Cursor& cursor);
  BagStatus first_once(Cursor& cursor);
  BagStatus last_once(Cursor& cursor);
  BagStatus next_once(Cursor& cursor);
  BagStatus prev_once(Cursor& cursor);

  std::string path_;
  File file_;
  FileId id_;                      // of the file held open
  std::int64_t path_checked_ = 0;  // steady-clock nanoseconds of the last path check
  std::string folder_;             // the folder of path_
  FolderStamp folder_seen_;        // its stamp when the bag was last found at its path
  bool folder_settled_ = false;    // ... and that stamp can be trusted to move (stamp_settled_ns)
  std::int64_t folder_settles_at_ = 0;  // calendar nanoseconds from which it could be
  int on_local_disk_ = -1;              // the bag's file system is a local one (-1: not asked)
  int fine_times_ = -1;                 // its change times tell every write (-1: not asked)
  std::int64_t header_checked_ = 0;     // ... of the last header found usable (0: none since)
  BagInfo info_;
  std::uint32_t root_ = 0;
  std::uint32_t page_count_ = 0;
  std::unordered_map<std::uint32_t, Page> cache_;
  // The cached pages by number (null: not cached): a row's descent, its insert and its
  // write look pages up again and again, and a look here is one read where the map's is
  // a walk through its nodes. Kept with cache_ at every page's coming and going.
  std::vector<Page*> by_number_;
  std::vector<std::uint32_t> dirty_pages_;
  std::uint64_t clock_ = 0;
  std::uint64_t version_ = 1;  // moves with every change seen or made
  // The generation this bag's leaves were found sound at, or written at from one found
  // sound (with no other writer between); ~0 when none.
  std::uint64_t sound_generation_ = ~0ull;
  // Written from a sound state and not noted so since: the close notes it, when its last
  // write is recent (kSoundNotedWithin) and no other writer came between.
  bool sound_unnoted_ = false;
  std::int64_t last_flush_ns_ = 0;
  bool modified_ = false;  // changes not yet written
  bool dirty_on_disk_ = false;
  bool unmarked_ = false;  // the pending changes may be written unmarked (allow_unmarked)
  // Changed pages were dropped unwritten (a write that failed on a full disk, then a
  // refresh that found the header short of the pages made since): the file is not what
  // the order holds. The bag then never writes a clean header again and reads as
  // half-written, so it is rebuilt (reload) before it is used again.
  bool lost_pages_ = false;
  static constexpr int kCoreBytes = 44;  // header bytes a reader checks its cache against
  LockGate* gate_ = nullptr;  // set while reading without the index lock, until it is taken
  bool unlocked_ = false;     // a read without the lock is going on
  bool overtaken_ = false;    // ... and a writer changed the bag since it began
  std::uint8_t seen_[kCoreBytes] = {};  // the header that read began with
  Cursor restart_from_;                 // where a step that must run again under the lock starts
};

// Order-preserving bytes of a number key (8 bytes, big-endian, sign folded).
void encode_number_key(double value, std::uint8_t* out);

}  // namespace kv::dbf::detail
