// The print device: every printout is first written as plain text into the terminal's
// print file, placed at row and column positions. Lines end with CR LF, a page break is
// FF CR, byte 15 turns condensed pitch on and byte 18 back to normal. The device keeps
// the position it last wrote, so a write above the current row starts a new page and a
// write further left on the same row overprints the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/fs.h"
#include "sys/result.h"

namespace kv {

// Control bytes of the print file.
inline constexpr char kFormFeed = '\x0C';
inline constexpr char kCondensedPitch = '\x0F';  // STRING1
inline constexpr char kNormalPitch = '\x12';     // STRING0

class PrintDevice {
 public:
  PrintDevice() = default;
  ~PrintDevice();
  PrintDevice(const PrintDevice&) = delete;
  PrintDevice& operator=(const PrintDevice&) = delete;

  // Directs the device to the file, with the position at 0, 0. The file is written beside
  // its name and replaces it when closed (sys::ReplacingFile: the work folder may be
  // shared, and a link at the name is refused). The failure names the file.
  [[nodiscard]] sys::Status open(const std::string& linux_path);
  // Directs the device to memory (what is written is kept in bytes()).
  void open_in_memory();
  // Closes the file and puts it in place; later writes go nowhere until the next open.
  // The failure (a write that did not reach the disk) names the file.
  [[nodiscard]] sys::Status close();
  bool is_open() const { return open_; }
  // The file being written becomes readable by its owner only (mode 0600), and stays so
  // once in place: it is about to hold secrets (a letter merged with portal passwords).
  void make_private();

  // Places text at row r, column c: a row above the current one ends the page (FF CR),
  // a row below is reached with CR LF; a column left of the current one on the same row
  // returns the carriage (CR) and the line is overprinted; blanks lead up to the column.
  void print_at(int row, int col, std::string_view text);
  // Ends the page: FF CR, and the position goes back to 0, 0.
  void eject();
  // Sets the position counters without writing (a report that restarts its page).
  void reset_position(int row, int col);

  // A text as the device placed it: the page (0 the first since the device was opened),
  // the row and column, and the text.
  struct Placed {
    int page = 0;
    int row = 0;
    int col = 0;
    std::string text;
  };
  // From now on every text is kept as placed, those of the job since the last open (a
  // layout check reads where each column of a page stands).
  void keep_placements() { keep_placed_ = true; }
  const std::vector<Placed>& placements() const { return placed_; }

  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& bytes() const { return bytes_; }  // in memory: all; to a file: unflushed
  const std::string& path() const { return path_; }

 private:
  void put(std::string_view text);
  bool flush();

  std::optional<sys::ReplacingFile> file_;
  std::string path_;
  std::string bytes_;
  bool open_ = false;
  bool in_memory_ = false;
  bool write_failed_ = false;
  int row_ = 0;
  int col_ = 0;
  int page_ = 0;
  bool keep_placed_ = false;
  std::vector<Placed> placed_;
};

// The program's one device (one print job at a time per process).
PrintDevice& print_device();

// The print file of the terminal as a text of the system: LOCTRAB + "NAO-DOS" + NUSU +
// ".TXT", and "PROV-DOS" + NUSU + ".TXT" where each taxpayer's text is written while one
// text copy per taxpayer is kept (MOSCPF = "S"). The work folder may be shared by the
// stations: each has its own.
std::string print_file_name();
std::string per_taxpayer_file_name();

// Opens the print file (ARQ_IMP keeps its name), truncated, with the position at 0, 0.
// False, with a box naming the file, when it cannot be created.
[[nodiscard]] bool PREP_IMP();
// Closes the device after a job; false, with the box, when the file was not written whole.
[[nodiscard]] bool close_print_file();
// Writes the pitch byte at the current position: 0 normal (STRING0), 1 condensed (STRING1).
void MUDAIMP(int n);

}  // namespace kv
