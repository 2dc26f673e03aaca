// B+tree pages of an index bag: header layout and checks, the page cache, search,
// stepping, tolerant insert and erase with page splits, and the bottom-up build from
// sorted entries. Pages never merge; a pack or rebuild gives back the room of erased
// entries, and empty leaves are stepped over.
#include "dbf/bag.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "dbf/endian.h"

namespace kv::dbf::detail {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'B', 'A', 'G', '\x01', '\x1a', '\0'};
// Header: magic, page size, key length and type, generation, dirty mark, root, page count
// and a checksum of those (bytes 0-43, Bag::kCoreBytes, all a reader needs to trust its
// cache); then the entry count, the table it belongs to, the key expression and a
// checksum of it all.
constexpr int kHeaderBytes = 326;
constexpr int kExpressionRoom = 256;
constexpr int kPageHead = 16;
constexpr std::uint8_t kLeaf = 1;
constexpr std::uint8_t kInner = 2;

constexpr std::uint32_t kFnvPrime = 16777619u;

constexpr std::uint32_t kFnvBasis = 2166136261u;

// FNV-1a over the bytes, from the state h (the basis for a checksum of its own).
std::uint32_t fnv(std::uint32_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

std::uint32_t checksum(const std::uint8_t* p, std::size_t n) { return fnv(kFnvBasis, p, n); }

// The state h carried over `zeros` zero bytes: a zero byte only multiplies by the prime,
// so the unused room of the header is one multiplication by a power of it.
std::uint32_t over_zeros(std::uint32_t h, std::size_t zeros) {
  std::uint32_t base = kFnvPrime;
  for (std::size_t run = zeros; run != 0; run >>= 1, base *= base)
    if (run & 1) h *= base;
  return h;
}

int leaf_capacity(int entry) { return (kBagPageSize - kPageHead) / entry; }
int inner_capacity(int entry) { return (kBagPageSize - kPageHead) / (entry + 4); }

// Page head: type, count, own number, next leaf (or first child), previous leaf.
std::uint8_t page_type(const std::uint8_t* p) { return p[0]; }
int page_count_of(const std::uint8_t* p) { return get16(p + 2); }
void set_count(std::uint8_t* p, int n) { put16(p + 2, static_cast<std::uint16_t>(n)); }
std::uint32_t page_next(const std::uint8_t* p) { return get32(p + 8); }
std::uint32_t page_prev(const std::uint8_t* p) { return get32(p + 12); }

// Binary search of a page: the first slot whose key is not below the target (past_equal:
// above it). Slots are `stride` bytes apart and their key is their first `length` bytes:
// whole entries on a leaf, separators followed by a child number on an inner page.
int search_slots(const std::uint8_t* d, int stride, int length, const std::uint8_t* target,
                 bool past_equal) {
  int lo = 0, hi = page_count_of(d);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c =
        std::memcmp(d + kPageHead + mid * stride, target, static_cast<std::size_t>(length));
    if (c < 0 || (past_equal && c == 0))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The header into h (kHeaderBytes bytes), as a row write puts it twice per bag.
void put_header(const BagInfo& info, std::uint32_t root, std::uint32_t pages, bool dirty,
                std::uint8_t* h) {
  std::memset(h, 0, kHeaderBytes);
  std::memcpy(h, kMagic, 8);
  put32(&h[8], kBagPageSize);
  put32(&h[12], static_cast<std::uint32_t>(info.key_length));
  h[16] = static_cast<std::uint8_t>(info.key_type);
  put64(&h[20], info.generation);
  put32(&h[28], dirty ? 1 : 0);
  put32(&h[32], root);
  put32(&h[36], pages);
  const std::uint32_t core = checksum(h, 40);
  put32(&h[40], core);
  put64(&h[44], info.entries);
  put32(&h[52], info.indexed_records);
  put32(&h[56], info.table_stamp);
  put16(&h[60], info.table_header);
  put16(&h[62], info.table_record);
  auto n = std::min<std::size_t>(info.expression.size(), kExpressionRoom - 1);
  put16(&h[64], static_cast<std::uint16_t>(n));
  std::memcpy(&h[66], info.expression.data(), n);
  // The checksum of it all goes on from the core's: both start with the same 40 bytes.
  const std::uint32_t used = fnv(core, h + 40, 26 + n);
  put32(&h[kHeaderBytes - 4], over_zeros(used, kHeaderBytes - 4 - (66 + n)));
}

// The header at the start of a zeroed room of size bytes (a whole page when building).
std::vector<std::uint8_t> header_bytes(const BagInfo& info, std::uint32_t root, std::uint32_t pages,
                                       bool dirty, std::size_t size) {
  std::vector<std::uint8_t> h(size, 0);
  put_header(info, root, pages, dirty, h.data());
  return h;
}

// The bags this process found sound (their leaves holding the entries their header
// counts), or wrote from a state found sound, as they were then: the walk of every leaf
// an opening makes is left out for a bag still as it was, so an opening costs the same
// whatever the size of the order. A bag is taken as it was only on a disk whose change
// times move at every write (File::change_times_fine: a write of any other program
// included, which may have damaged it); on a shared drive every opening walks the leaves.
struct SoundBag {
  FileId id;
  FileState state;
  std::uint64_t generation = 0;
  std::uint64_t entries = 0;
  std::uint32_t root = 0;
  std::uint32_t pages = 0;
};
std::mutex sound_mutex;
std::vector<SoundBag> sound_bags;  // the latest last; a few hundred at most
constexpr std::size_t kSoundBags = 512;
// How soon after its last write a closing bag is still taken as that write left it.
constexpr std::int64_t kSoundNotedWithin = 200'000'000;

}  // namespace

std::size_t bag_cache_pages = 16384;
std::int64_t stamp_settled_ns = 3'000'000'000;
std::int64_t local_stamp_settled_ns = 100'000'000;
void (*write_step_hook)(WriteStep) = nullptr;

void encode_number_key(double value, std::uint8_t* out) {
  if (value == 0) value = 0;  // -0 sorts with 0
  auto bits = std::bit_cast<std::uint64_t>(value);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits ^ 0x8000000000000000ull;
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
}

std::unique_ptr<Bag> Bag::open(const std::string& path, BagStatus& status, int& errno_out) {
  bool read_only = false;
  File file = File::open_existing(path, read_only, errno_out);
  if (!file.is_open()) {
    status = BagStatus::io;
    return nullptr;
  }
  return from_file(path, std::move(file), false, status, errno_out);
}

std::unique_ptr<Bag> Bag::open_built(const std::string& path, File file, BagStatus& status,
                                     int& errno_out) {
  return from_file(path, std::move(file), true, status, errno_out);
}

std::unique_ptr<Bag> Bag::from_file(const std::string& path, File file, bool built,
                                    BagStatus& status, int& errno_out) {
  // The header every index use looks at and the pages are copied from a shared mapping,
  // as the table's rows are: it shows every station's writes as a read would. On this
  // machine's disk the pages and header written are stored into it too: each row's
  // entries take no system call of their own (a page and the header a bag, at every row).
  file.map_writes();
  std::unique_ptr<Bag> bag(new Bag(path, std::move(file)));
  FileState state;
  if (!bag->file_.id(bag->id_, state)) {
    errno_out = errno;
    status = BagStatus::io;
    return nullptr;
  }
  status = bag->read_header(bag->info_, bag->root_, bag->page_count_);
  if (status == BagStatus::ok) {
    if (built && !bag->info_.dirty)
      bag->remember_sound(&state);
    else if (bag->known_sound(state))
      bag->sound_generation_ = bag->info_.generation;
    else
      status = bag->check_leaves(state);
  }
  if (status != BagStatus::ok) return nullptr;
  return bag;
}

// A bag another station stored into after the note may keep the times the note saw
// (the system moves them at a page's first store only), but every finished change moves
// the header's generation, a change begun and not finished leaves the dirty mark or one
// page of more entries, which the leaves may hold; so the header is compared as well.
bool Bag::known_sound(const FileState& state) const {
  if (info_.dirty) return false;
  const std::lock_guard<std::mutex> lock(sound_mutex);
  for (const SoundBag& b : sound_bags)
    if (b.id == id_)
      return b.state == state && b.generation == info_.generation && b.entries == info_.entries &&
             b.root == root_ && b.pages == page_count_;
  return false;
}

// Notes the bag (its header as this bag holds it, the file in the state given, else as
// looked at now) as sound, when its file's change times tell every write.
void Bag::remember_sound(const FileState* given) {
  sound_generation_ = info_.generation;
  if (fine_times_ < 0) fine_times_ = file_.change_times_fine() ? 1 : 0;
  FileId id = id_;
  FileState state;
  if (given) state = *given;
  const bool looked = fine_times_ == 1 && (given || (file_.id(id, state) && id == id_));
  const std::lock_guard<std::mutex> lock(sound_mutex);
  std::erase_if(sound_bags, [&](const SoundBag& b) { return b.id == id_; });
  if (!looked) return;
  if (sound_bags.size() >= kSoundBags) sound_bags.erase(sound_bags.begin());
  sound_bags.push_back({id_, state, info_.generation, info_.entries, root_, page_count_});
}

// The leaves, walked from the first along their chain, hold at least the entries the
// header counts: a leaf whose count was damaged (to 0, say) would otherwise read as an
// empty leaf, and every walk and seek pass its entries over without a word. They may hold
// more: the one page of a new row's entries is written before the header that counts
// them (see allow_unmarked). A chain longer than the pages there are is damage too.
BagStatus Bag::check_leaves(const FileState& state) {
  if (info_.dirty) return BagStatus::ok;  // a half-written bag is rebuilt at its use anyway
  std::uint32_t number = root_;
  Page* p = nullptr;
  for (int depth = 0;; ++depth) {
    if (depth == 64) return BagStatus::damaged;
    if (auto s = page(number, p); s != BagStatus::ok) return s;
    if (page_type(p->data.data()) == kLeaf) break;
    number = page_next(p->data.data());
  }
  // Only each leaf's head is read (its type, number, count and next leaf), straight from
  // the file: a walk that took every leaf into the cache would copy the whole bag at each
  // opening. The keys of a leaf are checked when a search or walk takes it in.
  std::uint64_t held = 0;
  const int capacity = leaf_capacity(entry_size());
  std::uint8_t head[kPageHead];
  for (std::uint32_t leaves = 0; number != 0; ++leaves) {
    if (leaves >= page_count_ || number >= page_count_) return BagStatus::damaged;
    const auto n =
        file_.read_at(head, kPageHead, static_cast<std::uint64_t>(number) * kBagPageSize);
    if (n < 0) return BagStatus::io;
    if (n < kPageHead || page_type(head) != kLeaf || get32(head + 4) != number ||
        page_count_of(head) > capacity)
      return BagStatus::damaged;
    held += static_cast<std::uint64_t>(page_count_of(head));
    number = page_next(head);
  }
  if (held >= info_.entries) {
    // As the file was before the header was read: a write since then is seen at the
    // next opening, which walks the leaves again.
    remember_sound(&state);
    return BagStatus::ok;
  }
  // Another station writing the bag meanwhile marks it first: a header that moved since it
  // was read tells of such a write, which the next use catches up with, not of damage.
  BagInfo now;
  std::uint32_t root = 0, pages = 0;
  if (read_header(now, root, pages) == BagStatus::ok &&
      (now.dirty || now.generation != info_.generation)) {
    drop_cache();
    return BagStatus::ok;
  }
  return BagStatus::damaged;
}

// The core of the header with the mark that says "gone" (2 where a writer puts 1):
// readers without the lock find the header not clean and take the lock, whose use looks
// at the path; a file still at its path with the mark reads as half-written and is built
// again.
void Bag::mark_removed(const std::string& path) {
  bool read_only = false;
  int e = 0;
  File file = File::open_existing(path, read_only, e);
  if (!file.is_open() || read_only) return;
  std::uint8_t h[kCoreBytes];
  if (file.read_at(h, kCoreBytes, 0) != kCoreBytes || std::memcmp(h, kMagic, 8) != 0 ||
      get32(h + 40) != checksum(h, 40))
    return;
  put32(h + 28, 2);
  put32(h + 40, checksum(h, 40));
  // A mark that cannot be written leaves the header as it was; the removal goes ahead either way.
  static_cast<void>(file.write_at(h, kCoreBytes, 0));
}

bool FolderLooks::look(const std::string& folder, FolderStamp& out) {
  for (std::size_t i = 0; i < used_; ++i)
    if (looks_[i].folder == folder) {
      out = looks_[i].stamp;
      return looks_[i].good;
    }
  if (used_ == looks_.size()) looks_.emplace_back();
  Look& look = looks_[used_++];
  look.folder = folder;
  look.good = folder_stamp(folder, look.stamp);
  out = look.stamp;
  return look.good;
}

// The folder is looked at before the bag: a name changed after that look moves the stamp
// the next look finds, so it is caught then. While the stamp last seen is too recent to
// be trusted, the folder is not looked at again before it could be: the bag is looked
// up alone, as it would be without the folder.
bool Bag::still_at_path(FolderLooks& looks) {
  if (folder_.empty()) folder_ = folder_of(path_);
  FolderStamp now;
  bool looked = false;
  if (folder_settled_ || wall_ns() >= folder_settles_at_) {
    looked = looks.look(folder_, now);
    if (looked && folder_settled_ && now == folder_seen_) return true;
  }
  folder_settled_ = false;
  if (!still_at_path()) return false;
  if (on_local_disk_ < 0) on_local_disk_ = file_.on_local_disk() ? 1 : 0;
  const std::int64_t settle =
      on_local_disk_ == 1 ? std::min(stamp_settled_ns, local_stamp_settled_ns) : stamp_settled_ns;
  if (looked) {
    folder_seen_ = now;
    const std::int64_t last = std::max(now.modified_ns, now.changed_ns);
    folder_settled_ = wall_ns() - last > settle;
    folder_settles_at_ = last + settle + 1;
  } else if (wall_ns() >= folder_settles_at_) {
    folder_settles_at_ = wall_ns() + settle;  // the folder could not be examined
  }
  return true;
}

bool Bag::still_at_path() {
  FileId named;
  if (!file_id(path_, named) || !(named == id_)) return false;
  path_checked_ = steady_ns();
  return true;
}

// A bag replaced under a reader is noticed by its next write at once and by its reads
// within kRecheckNs; a read checks the row it lands on against its entry, so a row that
// moved meanwhile is never taken at its old key.
bool Bag::still_at_path_for_read() {
  if (path_checked_ != 0 && steady_ns() - path_checked_ < kRecheckNs) return true;
  return still_at_path();
}

BagStatus Bag::read_header(BagInfo& info, std::uint32_t& root, std::uint32_t& pages) {
  std::uint8_t h[kHeaderBytes];
  auto n = file_.read_at(h, sizeof h, 0);
  if (n < 0) return BagStatus::io;
  if (n < kHeaderBytes || std::memcmp(h, kMagic, 8) != 0) return BagStatus::damaged;
  if (get32(h + kHeaderBytes - 4) != checksum(h, kHeaderBytes - 4)) return BagStatus::damaged;
  if (get32(h + 8) != static_cast<std::uint32_t>(kBagPageSize)) return BagStatus::damaged;
  BagInfo in;
  in.key_length = static_cast<int>(get32(h + 12));
  in.key_type = static_cast<char>(h[16]);
  in.generation = get64(h + 20);
  in.dirty = get32(h + 28) != 0;
  root = get32(h + 32);
  pages = get32(h + 36);
  in.entries = get64(h + 44);
  in.indexed_records = get32(h + 52);
  in.table_stamp = get32(h + 56);
  in.table_header = get16(h + 60);
  in.table_record = get16(h + 62);
  auto len = get16(h + 64);
  if (len >= kExpressionRoom || in.key_length <= 0 || in.key_length > kMaxKeyLength || root == 0 ||
      root >= pages || std::string("CNDL").find(in.key_type) == std::string::npos)
    return BagStatus::damaged;
  in.expression.assign(reinterpret_cast<const char*>(h + 66), len);
  auto size = file_.size();
  if (size < static_cast<std::int64_t>(pages) * kBagPageSize) return BagStatus::damaged;
  info = std::move(in);
  return BagStatus::ok;
}

BagStatus Bag::write_header(bool dirty) {
  std::uint8_t h[kHeaderBytes];
  put_header(info_, root_, page_count_, dirty, h);
  if (!file_.write_at(h, kHeaderBytes, 0)) return BagStatus::io;
  return BagStatus::ok;
}

BagStatus Bag::refresh(bool& changed) {
  // The first bytes tell whether anything moved since the cache was filled.
  std::uint8_t h[kCoreBytes];
  if (!cache_.empty() && file_.read_at(h, kCoreBytes, 0) == kCoreBytes &&
      std::memcmp(h, kMagic, 8) == 0 && get32(h + 40) == checksum(h, 40) &&
      get64(h + 20) == info_.generation && get32(h + 32) == root_ && get32(h + 36) == page_count_) {
    changed = false;
    info_.dirty = lost_pages_ || get32(h + 28) != 0;
    return BagStatus::ok;
  }
  BagInfo info;
  std::uint32_t root = 0, pages = 0;
  auto status = read_header(info, root, pages);
  if (status != BagStatus::ok) return status;
  changed = info.generation != info_.generation || info.key_length != info_.key_length ||
            info.expression != info_.expression || root != root_ || pages != page_count_;
  if (changed) {
    drop_cache();
    info_ = std::move(info);
    root_ = root;
    page_count_ = pages;
  } else {
    info_.dirty = info.dirty;
  }
  info_.dirty = info_.dirty || lost_pages_;
  return BagStatus::ok;
}

BagStatus Bag::reload() {
  forget_all();
  drop_cache();
  modified_ = false;
  dirty_on_disk_ = false;
  unmarked_ = false;
  lost_pages_ = false;
  return read_header(info_, root_, page_count_);
}

void Bag::drop_cache() {
  for (const auto& [number, p] : cache_) lost_pages_ = lost_pages_ || p.dirty;
  header_checked_ = 0;
  sound_generation_ = ~0ull;  // the bag moved under this one: not vouched for any more
  forget_all();
  dirty_pages_.clear();
  ++version_;
}

void Bag::touch(Page& p) {
  if (!p.dirty) {
    p.dirty = true;
    dirty_pages_.push_back(get32(&p.data[4]));
  }
}

BagStatus Bag::write_dirty() {
  const int e = entry_size();
  for (std::uint32_t number : dirty_pages_) {
    Page* found = cached(number);
    if (!found || !found->dirty) continue;
    Page& p = *found;
    // A page on disk gets its head and used slots only: the room after them is never
    // read. A new page is written whole, so the file holds every page the header counts.
    const int stride = page_type(p.data.data()) == kLeaf ? e : e + 4;
    const auto used = static_cast<std::size_t>(kPageHead + page_count_of(p.data.data()) * stride);
    const std::size_t bytes = p.fresh ? kBagPageSize : std::min<std::size_t>(used, kBagPageSize);
    if (!file_.write_at(p.data.data(), bytes, static_cast<std::uint64_t>(number) * kBagPageSize))
      return BagStatus::io;
    p.dirty = false;
    p.fresh = false;
  }
  dirty_pages_.clear();
  return BagStatus::ok;
}

BagStatus Bag::trim_cache() {
  if (cache_.size() < std::max<std::size_t>(bag_cache_pages, 16)) return BagStatus::ok;
  // Write what is pending (under the dirty mark, written first when the changes were
  // allowed unmarked: pages written now would precede the row), then forget the eighth
  // of the pages used longest ago. The inner pages every search passes stay; cursors
  // stay valid (a page that went is read again by its number, unchanged).
  if (modified_)
    if (auto s = mark_on_disk(); s != BagStatus::ok) return s;
  if (auto s = write_dirty(); s != BagStatus::ok) return s;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_use;
  by_use.reserve(cache_.size());
  for (auto& [number, p] : cache_) by_use.emplace_back(p.used, number);
  const std::size_t drop = by_use.size() / 8;
  std::nth_element(by_use.begin(), by_use.begin() + static_cast<std::ptrdiff_t>(drop),
                   by_use.end());
  for (std::size_t i = 0; i < drop; ++i) forget(by_use[i].second);
  return BagStatus::ok;
}

Bag::Page& Bag::keep(std::uint32_t number, Page&& page) {
  Page& kept = cache_.emplace(number, std::move(page)).first->second;
  if (number >= by_number_.size()) by_number_.resize(number + 1, nullptr);
  by_number_[number] = &kept;
  return kept;
}

void Bag::forget(std::uint32_t number) {
  cache_.erase(number);
  if (number < by_number_.size()) by_number_[number] = nullptr;
}

void Bag::forget_all() {
  cache_.clear();
  by_number_.clear();
}

BagStatus Bag::page(std::uint32_t number, Page*& out) {
  if (Page* p = cached(number)) {
    p->used = ++clock_;
    out = p;
    return BagStatus::ok;
  }
  if (gate_) {
    // Not cached: disk pages may be read only under the lock, and only while they are of
    // the generation the cached ones came from.
    LockGate* gate = gate_;
    gate_ = nullptr;
    if (!gate->lock_for_read()) return BagStatus::io;
    bool changed = false;
    if (auto s = refresh(changed); s != BagStatus::ok) return s;
    if (info_.dirty) return BagStatus::damaged;
    if (changed) {
      overtaken_ = true;
      return BagStatus::retry;
    }
  }
  if (number == 0 || number >= page_count_) return BagStatus::damaged;
  if (auto s = trim_cache(); s != BagStatus::ok) return s;
  Page p;
  p.data.resize(kBagPageSize);
  auto n =
      file_.read_at(p.data.data(), kBagPageSize, static_cast<std::uint64_t>(number) * kBagPageSize);
  if (n < 0) return BagStatus::io;
  if (n < kBagPageSize) return BagStatus::damaged;
  auto type = page_type(p.data.data());
  int count = page_count_of(p.data.data());
  int cap = type == kLeaf ? leaf_capacity(entry_size()) : inner_capacity(entry_size());
  if ((type != kLeaf && type != kInner) || get32(&p.data[4]) != number || count > cap)
    return BagStatus::damaged;
  // Keys strictly ascending within the page (entries are unique: key and record number).
  const int e = entry_size();
  const int stride = type == kLeaf ? e : e + 4;
  const std::uint8_t* d = p.data.data() + kPageHead;
  for (int i = 1; i < count; ++i)
    if (std::memcmp(d + (i - 1) * stride, d + i * stride, static_cast<std::size_t>(e)) >= 0)
      return BagStatus::damaged;
  p.used = ++clock_;
  out = &keep(number, std::move(p));
  return BagStatus::ok;
}

BagStatus Bag::mark_on_disk() {
  unmarked_ = false;
  if (dirty_on_disk_) return BagStatus::ok;
  if (auto s = write_header(true); s != BagStatus::ok) return s;
  dirty_on_disk_ = true;
  return BagStatus::ok;
}

BagStatus Bag::mark_dirty() {
  // Changes allowed unmarked take the mark only when they are written otherwise.
  if (!unmarked_)
    if (auto s = mark_on_disk(); s != BagStatus::ok) return s;
  modified_ = true;
  return BagStatus::ok;
}

void Bag::allow_unmarked() {
  if (!modified_ && !dirty_on_disk_ && !lost_pages_) unmarked_ = true;
}

bool Bag::one_page_changed() {
  int changed = 0;
  for (std::uint32_t number : dirty_pages_) {
    const Page* p = cached(number);
    if (!p || !p->dirty) continue;
    if (p->fresh || ++changed > 1) return false;
  }
  return true;
}

BagStatus Bag::write_pages() {
  if (unmarked_ && one_page_changed()) return BagStatus::ok;
  if (auto s = mark_on_disk(); s != BagStatus::ok) return s;
  return write_dirty();
}

BagStatus Bag::new_page(bool leaf, Page*& out, std::uint32_t& number) {
  if (auto s = trim_cache(); s != BagStatus::ok) return s;
  number = page_count_++;
  Page p;
  p.data.assign(kBagPageSize, 0);
  p.data[0] = leaf ? kLeaf : kInner;
  put32(&p.data[4], number);
  p.fresh = true;
  p.used = ++clock_;
  out = &keep(number, std::move(p));
  touch(*out);
  return BagStatus::ok;
}

// Walks from the root to the leaf whose range holds target, remembering for each inner
// page the child taken.
BagStatus Bag::descend(const std::uint8_t* target, std::vector<std::pair<std::uint32_t, int>>& path,
                       std::uint32_t& leaf) {
  const int e = entry_size();
  std::uint32_t number = root_;
  path.clear();
  for (int depth = 0; depth < 64; ++depth) {
    Page* p = nullptr;
    if (auto s = page(number, p); s != BagStatus::ok) return s;
    const std::uint8_t* d = p->data.data();
    if (page_type(d) == kLeaf) {
      leaf = number;
      return BagStatus::ok;
    }
    // Separators sit at kPageHead + i * (e + 4), each followed by its right child; the
    // child taken is the one left of the first separator above the target.
    const int lo = search_slots(d, e + 4, e, target, true);
    std::uint32_t child = lo == 0 ? page_next(d) : get32(d + kPageHead + (lo - 1) * (e + 4) + e);
    path.emplace_back(number, lo);
    number = child;
  }
  return BagStatus::damaged;
}

void Bag::set_cursor(Cursor& cursor, std::uint32_t page_no, int slot, const Page& p) {
  const int e = entry_size();
  cursor.page = page_no;
  cursor.slot = slot;
  cursor.version = version_;
  cursor.at_end = false;
  cursor.at_start = false;
  cursor.entry.assign(p.data.begin() + kPageHead + slot * e,
                      p.data.begin() + kPageHead + (slot + 1) * e);
}

// Places the cursor on the slot of the leaf. A slot past the leaf's end (direction 1)
// or before its start (direction -1) moves on to the first (last) entry of the nearest
// non-empty leaf that way, or past the end (before the start) when there is none.
// Stepping (from the entry the cursor holds): the entry reached must lie beyond it in the
// direction, else the chain of leaves loops or its keys are out of order. Following the
// chain never visits more pages than the bag has.
BagStatus Bag::settle(std::uint32_t number, int slot, int direction, Cursor& cursor,
                      bool stepping) {
  const int e = entry_size();
  for (std::uint32_t visited = 0; visited < page_count_; ++visited) {
    Page* p = nullptr;
    if (auto s = page(number, p); s != BagStatus::ok) return s;
    const std::uint8_t* d = p->data.data();
    const int count = page_count_of(d);
    if (direction < 0) slot = std::min(slot, count - 1);
    if (slot >= 0 && slot < count) {
      if (stepping && cursor.entry.size() == static_cast<std::size_t>(e)) {
        const int c =
            std::memcmp(d + kPageHead + slot * e, cursor.entry.data(), static_cast<std::size_t>(e));
        if (direction > 0 ? c <= 0 : c >= 0) return BagStatus::damaged;
      }
      set_cursor(cursor, number, slot, *p);
      return BagStatus::ok;
    }
    const std::uint32_t beyond = direction > 0 ? page_next(d) : page_prev(d);
    if (beyond == 0) {
      cursor.at_end = direction > 0;
      cursor.at_start = direction < 0;
      cursor.version = version_;
      return BagStatus::ok;
    }
    number = beyond;
    slot = direction > 0 ? 0 : kBagPageSize;  // the first, or (clipped above) the last
  }
  return BagStatus::damaged;
}

BagStatus Bag::find_in_leaf(const std::uint8_t* target,
                            std::vector<std::pair<std::uint32_t, int>>& path, std::uint32_t& leaf,
                            Page*& p, int& slot) {
  if (auto s = descend(target, path, leaf); s != BagStatus::ok) return s;
  if (auto s = page(leaf, p); s != BagStatus::ok) return s;
  slot = search_slots(p->data.data(), entry_size(), entry_size(), target, false);
  return BagStatus::ok;
}

BagStatus Bag::lower_bound_once(const std::uint8_t* target, Cursor& cursor) {
  std::vector<std::pair<std::uint32_t, int>> path;
  std::uint32_t leaf = 0;
  Page* p = nullptr;
  int slot = 0;
  if (auto s = find_in_leaf(target, path, leaf, p, slot); s != BagStatus::ok) return s;
  return settle(leaf, slot, 1, cursor);
}

BagStatus Bag::first_once(Cursor& cursor) {
  std::uint32_t number = root_;
  for (int depth = 0; depth < 64; ++depth) {
    Page* p = nullptr;
    if (auto s = page(number, p); s != BagStatus::ok) return s;
    if (page_type(p->data.data()) == kLeaf) return settle(number, 0, 1, cursor);
    number = page_next(p->data.data());
  }
  return BagStatus::damaged;
}

BagStatus Bag::last_once(Cursor& cursor) {
  const int e = entry_size();
  std::uint32_t number = root_;
  for (int depth = 0; depth < 64; ++depth) {
    Page* p = nullptr;
    if (auto s = page(number, p); s != BagStatus::ok) return s;
    const std::uint8_t* d = p->data.data();
    int count = page_count_of(d);
    if (page_type(d) == kLeaf) return settle(number, count - 1, -1, cursor);
    number = count == 0 ? page_next(d) : get32(d + kPageHead + (count - 1) * (e + 4) + e);
  }
  return BagStatus::damaged;
}

BagStatus Bag::next_once(Cursor& cursor) {
  if (cursor.at_end) return BagStatus::ok;
  if (cursor.at_start) return first_once(cursor);
  if (!cursor_current(cursor)) {
    // Find the place again: when the remembered entry is gone, the first entry after
    // it is the next one.
    std::vector<std::uint8_t> target = cursor.entry;
    if (auto s = lower_bound_once(target.data(), cursor); s != BagStatus::ok) return s;
    if (cursor.at_end || cursor.entry != target) return BagStatus::ok;
  }
  return settle(cursor.page, cursor.slot + 1, 1, cursor, true);
}

BagStatus Bag::prev_once(Cursor& cursor) {
  if (cursor.at_start) return BagStatus::ok;
  if (cursor.at_end) return last_once(cursor);
  if (!cursor_current(cursor)) {
    // The entry before the first one at or after the remembered entry.
    std::vector<std::uint8_t> target = cursor.entry;
    if (auto s = lower_bound_once(target.data(), cursor); s != BagStatus::ok) return s;
    if (cursor.at_end) return last_once(cursor);
  }
  return settle(cursor.page, cursor.slot - 1, -1, cursor, true);
}

template <class Step>
BagStatus Bag::restartable(Cursor& cursor, Step step) {
  // Only a read without the index lock can meet a page it must not read.
  if (!gate_) return step();
  restart_from_ = cursor;  // reuses the room of the last copy
  BagStatus s = step();
  if (s == BagStatus::retry) {
    // Now under the lock with a fresh cache: the remembered entry finds the place.
    cursor = restart_from_;
    s = step();
  }
  return s;
}

BagStatus Bag::lower_bound(const std::uint8_t* target, Cursor& cursor) {
  return restartable(cursor, [&] { return lower_bound_once(target, cursor); });
}
BagStatus Bag::first(Cursor& cursor) {
  return restartable(cursor, [&] { return first_once(cursor); });
}
BagStatus Bag::last(Cursor& cursor) {
  return restartable(cursor, [&] { return last_once(cursor); });
}
BagStatus Bag::next(Cursor& cursor) {
  return restartable(cursor, [&] { return next_once(cursor); });
}
BagStatus Bag::prev(Cursor& cursor) {
  return restartable(cursor, [&] { return prev_once(cursor); });
}

BagStatus Bag::begin_unlocked(LockGate* gate, bool& usable, bool trust_recent) {
  usable = false;
  if (cache_.empty()) return BagStatus::ok;
  if (trust_recent && header_checked_ != 0 && steady_ns() - header_checked_ < kRecheckNs) {
    gate_ = gate;
    unlocked_ = true;
    overtaken_ = false;
    usable = true;
    return BagStatus::ok;
  }
  header_checked_ = 0;
  // A header caught half-written fails its checksum and sends the reader to the lock.
  // Any change of the bag (a rebuild for another key included) moves the generation.
  std::uint8_t* h = seen_;
  if (file_.read_at(h, kCoreBytes, 0) != kCoreBytes || std::memcmp(h, kMagic, 8) != 0 ||
      get32(h + 40) != checksum(h, 40))
    return BagStatus::ok;
  if (get32(h + 28) != 0 || get64(h + 20) != info_.generation || get32(h + 32) != root_ ||
      get32(h + 36) != page_count_)
    return BagStatus::ok;
  gate_ = gate;
  unlocked_ = true;
  overtaken_ = false;
  usable = true;
  header_checked_ = steady_ns();
  return BagStatus::ok;
}

bool Bag::end_unlocked(bool row_checked) {
  if (!unlocked_) return true;
  unlocked_ = false;
  if (!gate_) {
    header_checked_ = 0;
    return !overtaken_;  // the lock was taken: its refresh told
  }
  gate_ = nullptr;
  if (row_checked) return true;
  header_checked_ = 0;
  // A writer marks the header dirty before it writes a page or a keyed row, and leaves
  // it with a new generation: the same clean header at both ends means nothing moved.
  // (A new row's entries allowed unmarked are written after the row, page then header:
  // a read that ends before the header moved never met them, nor the row through them.)
  std::uint8_t h[kCoreBytes];
  return file_.read_at(h, kCoreBytes, 0) == kCoreBytes && std::memcmp(h, seen_, kCoreBytes) == 0;
}

BagStatus Bag::insert(const std::uint8_t* entry) {
  const int e = entry_size();
  std::vector<std::pair<std::uint32_t, int>> path;
  std::uint32_t leaf = 0;
  Page* p = nullptr;
  int lo = 0;
  if (auto s = find_in_leaf(entry, path, leaf, p, lo); s != BagStatus::ok) return s;
  std::uint8_t* d = p->data.data();
  const int count = page_count_of(d);
  if (lo < count && std::memcmp(d + kPageHead + lo * e, entry, e) == 0) return BagStatus::ok;
  if (auto s = mark_dirty(); s != BagStatus::ok) return s;
  if (count == leaf_capacity(e)) {
    if (auto s = split_leaf(leaf, path); s != BagStatus::ok) return s;
    return insert(entry);
  }
  // The cache may have moved pages while marking; look the leaf up again.
  if (auto s = page(leaf, p); s != BagStatus::ok) return s;
  d = p->data.data();
  std::memmove(d + kPageHead + (lo + 1) * e, d + kPageHead + lo * e,
               static_cast<std::size_t>(count - lo) * e);
  std::memcpy(d + kPageHead + lo * e, entry, e);
  set_count(d, count + 1);
  touch(*p);
  info_.entries += 1;
  ++version_;
  return BagStatus::ok;
}

BagStatus Bag::split_leaf(std::uint32_t leaf_no, std::vector<std::pair<std::uint32_t, int>>& path) {
  const int e = entry_size();
  Page* right = nullptr;
  std::uint32_t right_no = 0;
  if (auto s = new_page(true, right, right_no); s != BagStatus::ok) return s;
  Page* left = nullptr;
  if (auto s = page(leaf_no, left); s != BagStatus::ok) return s;
  // new_page may have trimmed the cache: fetch the right page again by number.
  if (auto s = page(right_no, right); s != BagStatus::ok) return s;
  std::uint8_t* l = left->data.data();
  std::uint8_t* r = right->data.data();
  int count = page_count_of(l);
  int keep = count / 2;
  std::memcpy(r + kPageHead, l + kPageHead + keep * e, static_cast<std::size_t>(count - keep) * e);
  set_count(r, count - keep);
  set_count(l, keep);
  std::uint32_t old_next = page_next(l);
  put32(r + 8, old_next);
  put32(r + 12, leaf_no);
  put32(l + 8, right_no);
  touch(*left);
  touch(*right);
  std::vector<std::uint8_t> separator(r + kPageHead, r + kPageHead + e);
  if (old_next != 0) {
    Page* n = nullptr;
    if (auto s = page(old_next, n); s != BagStatus::ok) return s;
    put32(n->data.data() + 12, right_no);
    touch(*n);
  }
  ++version_;
  return insert_separator(path, static_cast<int>(path.size()) - 1, separator.data(), right_no);
}

// Puts (separator, right child) into the inner page at path[level], splitting upwards;
// level -1 means the root itself was split.
BagStatus Bag::insert_separator(std::vector<std::pair<std::uint32_t, int>>& path, int level,
                                const std::uint8_t* separator, std::uint32_t right) {
  const int e = entry_size();
  const int slot = e + 4;
  if (level < 0) {
    Page* root = nullptr;
    std::uint32_t number = 0;
    if (auto s = new_page(false, root, number); s != BagStatus::ok) return s;
    std::uint8_t* d = root->data.data();
    put32(d + 8, root_);
    std::memcpy(d + kPageHead, separator, e);
    put32(d + kPageHead + e, right);
    set_count(d, 1);
    root_ = number;
    return BagStatus::ok;
  }
  auto [number, child_index] = path[level];
  Page* p = nullptr;
  if (auto s = page(number, p); s != BagStatus::ok) return s;
  std::uint8_t* d = p->data.data();
  int count = page_count_of(d);
  // The new child goes right after the child taken on the way down.
  int at = child_index;
  std::memmove(d + kPageHead + (at + 1) * slot, d + kPageHead + at * slot,
               static_cast<std::size_t>(count - at) * slot);
  std::memcpy(d + kPageHead + at * slot, separator, e);
  put32(d + kPageHead + at * slot + e, right);
  set_count(d, count + 1);
  touch(*p);
  if (count + 1 < inner_capacity(e)) return BagStatus::ok;
  // Split the inner page: the middle separator moves up, its child becomes the first
  // child of the new right page.
  Page* r = nullptr;
  std::uint32_t right_no = 0;
  if (auto s = new_page(false, r, right_no); s != BagStatus::ok) return s;
  if (auto s = page(number, p); s != BagStatus::ok) return s;
  if (auto s = page(right_no, r); s != BagStatus::ok) return s;
  d = p->data.data();
  std::uint8_t* rd = r->data.data();
  count = page_count_of(d);
  int mid = count / 2;
  std::vector<std::uint8_t> up(d + kPageHead + mid * slot, d + kPageHead + mid * slot + e);
  put32(rd + 8, get32(d + kPageHead + mid * slot + e));
  std::memcpy(rd + kPageHead, d + kPageHead + (mid + 1) * slot,
              static_cast<std::size_t>(count - mid - 1) * slot);
  set_count(rd, count - mid - 1);
  set_count(d, mid);
  touch(*p);
  touch(*r);
  return insert_separator(path, level - 1, up.data(), right_no);
}

BagStatus Bag::erase(const std::uint8_t* entry) {
  const int e = entry_size();
  std::vector<std::pair<std::uint32_t, int>> path;
  std::uint32_t leaf = 0;
  Page* p = nullptr;
  int lo = 0;
  if (auto s = find_in_leaf(entry, path, leaf, p, lo); s != BagStatus::ok) return s;
  const std::uint8_t* d = p->data.data();
  const int count = page_count_of(d);
  if (lo >= count || std::memcmp(d + kPageHead + lo * e, entry, e) != 0) return BagStatus::ok;
  if (auto s = mark_dirty(); s != BagStatus::ok) return s;
  if (auto s = page(leaf, p); s != BagStatus::ok) return s;
  std::uint8_t* w = p->data.data();
  std::memmove(w + kPageHead + lo * e, w + kPageHead + (lo + 1) * e,
               static_cast<std::size_t>(count - lo - 1) * e);
  set_count(w, count - 1);
  touch(*p);
  if (info_.entries > 0) info_.entries -= 1;
  ++version_;
  return BagStatus::ok;
}

void Bag::note_indexed(std::uint32_t records) {
  if (records != info_.indexed_records) {
    info_.indexed_records = records;
    modified_ = true;
  }
}

BagStatus Bag::flush() {
  if (lost_pages_) return BagStatus::damaged;
  if (!modified_) return BagStatus::ok;
  // Pages go out under the mark, except the one page of changes allowed unmarked: that
  // page, then the clean header.
  if (!(unmarked_ && one_page_changed()))
    if (auto s = mark_on_disk(); s != BagStatus::ok) return s;
  if (auto s = write_dirty(); s != BagStatus::ok) {
    // A page the file may hold only in part: the bag is to be rebuilt.
    static_cast<void>(mark_on_disk());
    return s;
  }
  if (unmarked_ && write_step_hook) write_step_hook(WriteStep::page_written);
  unmarked_ = false;
  const bool was_sound = sound_generation_ == info_.generation;
  info_.generation += 1;
  header_checked_ = 0;
  if (auto s = write_header(false); s != BagStatus::ok) return s;
  dirty_on_disk_ = false;
  modified_ = false;
  // The pages written keep the leaves' counts: a bag sound before is sound now. It is
  // noted so as the file is when the bag closes, not at every write: a look at the file's
  // times makes the system stamp its next write with a fine-grained time, an update of
  // its inode at each write of a run of appends.
  if (was_sound) {
    sound_generation_ = info_.generation;
    sound_unnoted_ = true;
    last_flush_ns_ = steady_ns();
  }
  return BagStatus::ok;
}

Bag::~Bag() {
  // Closed soon after its last write, with no other writer since (the header in the file
  // still ours): the file is as that write left it.
  if (!sound_unnoted_ || sound_generation_ != info_.generation || !file_.is_open() ||
      steady_ns() - last_flush_ns_ > kSoundNotedWithin)
    return;
  BagInfo on_disk;
  std::uint32_t root = 0, pages = 0;
  if (read_header(on_disk, root, pages) == BagStatus::ok && on_disk.generation == info_.generation)
    remember_sound(nullptr);
}

BagStatus Bag::build(File& file, const BagInfo& in, const EntrySource& source, int& errno_out) {
  BagInfo info = in;
  info.entries = 0;
  const int e = info.key_length + 4;
  errno_out = 0;
  // Mark the file as being rebuilt before anything else, so a crash half-way is seen. The
  // pages are written over the old ones and the file is cut to its new length only at the
  // end, when it got shorter: cutting a file to nothing frees its blocks, which on a disk
  // that discards freed blocks waits for the device, and the next pages take new ones.
  auto dirty_head = header_bytes(info, 1, 2, true, kBagPageSize);
  if (!file.write_at(dirty_head.data(), kBagPageSize, 0)) {
    errno_out = errno;
    return BagStatus::io;
  }
  std::uint32_t next_page = 1;
  struct Child {
    std::vector<std::uint8_t> first;
    std::uint32_t page;
  };
  std::vector<Child> level;
  // Leaves filled to nine tenths, so later inserts do not split at once.
  const int fill = std::max(1, leaf_capacity(e) * 9 / 10);
  std::vector<std::uint8_t> pg(kBagPageSize, 0);
  std::vector<std::uint8_t> entry(e);
  std::uint32_t prev_leaf = 0;
  int count = 0;
  // A page that cannot be written says why (a full disk above all), for the message.
  auto write_page = [&](std::uint32_t number) {
    put32(&pg[4], number);
    if (file.write_at(pg.data(), kBagPageSize, static_cast<std::uint64_t>(number) * kBagPageSize))
      return true;
    errno_out = file.last_error();
    return false;
  };
  auto start_leaf = [&]() {
    std::fill(pg.begin(), pg.end(), 0);
    pg[0] = kLeaf;
    put32(&pg[12], prev_leaf);
    count = 0;
  };
  start_leaf();
  bool more = source(entry.data());
  if (!more) {
    // An empty order still has one (empty) leaf as its root.
    if (!write_page(next_page)) return BagStatus::io;
    level.push_back({std::vector<std::uint8_t>(e, 0), next_page});
    ++next_page;
  }
  while (more) {
    std::memcpy(&pg[kPageHead + count * e], entry.data(), e);
    ++count;
    ++info.entries;
    more = source(entry.data());
    if (count == fill || !more) {
      std::uint32_t number = next_page++;
      set_count(pg.data(), count);
      put32(&pg[8], more ? number + 1 : 0);
      level.push_back(
          {std::vector<std::uint8_t>(pg.begin() + kPageHead, pg.begin() + kPageHead + e), number});
      if (!write_page(number)) return BagStatus::io;
      prev_leaf = number;
      start_leaf();
    }
  }
  // Inner levels, bottom-up, until one page holds them all.
  const int inner_fill = std::max(2, inner_capacity(e) * 9 / 10);
  while (level.size() > 1) {
    std::vector<Child> upper;
    for (std::size_t i = 0; i < level.size();) {
      std::size_t take = std::min<std::size_t>(inner_fill + 1, level.size() - i);
      if (level.size() - i - take == 1) take -= 1;  // never leave a lone child behind
      std::fill(pg.begin(), pg.end(), 0);
      pg[0] = kInner;
      put32(&pg[8], level[i].page);
      for (std::size_t k = 1; k < take; ++k) {
        std::uint8_t* at = &pg[kPageHead + (k - 1) * (e + 4)];
        std::memcpy(at, level[i + k].first.data(), e);
        put32(at + e, level[i + k].page);
      }
      set_count(pg.data(), static_cast<int>(take - 1));
      std::uint32_t number = next_page++;
      if (!write_page(number)) return BagStatus::io;
      upper.push_back({level[i].first, number});
      i += take;
    }
    level = std::move(upper);
  }
  const std::uint64_t length = static_cast<std::uint64_t>(next_page) * kBagPageSize;
  if (const std::int64_t size = file.size();
      size < 0 || (static_cast<std::uint64_t>(size) > length && !file.truncate(length))) {
    errno_out = errno;
    return BagStatus::io;
  }
  auto head = header_bytes(info, level.front().page, next_page, false, kBagPageSize);
  if (!file.write_at(head.data(), kBagPageSize, 0)) {
    errno_out = errno;
    return BagStatus::io;
  }
  return BagStatus::ok;
}

}  // namespace kv::dbf::detail
