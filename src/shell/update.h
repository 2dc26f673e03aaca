// The update check: the maker's update page (over HTTPS, host a setting of the
// installation) carries the last twelve monthly SELIC rates, which refresh table 51, and
// the version line of this edition; a newer build is downloaded into the install folder,
// accepted only when its Ed25519 signature of its version, file name and bytes verifies
// under the release key built into the program, and its installer (a setting) starts once
// the program has ended. A version older than the running one is never downloaded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "sys/signature.h"

namespace kv {

// One month of the page's SELIC block: ANOMES ("yyyymm") and the monthly rate in percent.
struct SelicRate {
  std::string month;
  double rate = 0;
};
// The published rates of the page's twelve months (a month with rate 0 is not published
// yet and is left out), or nothing when the page has no SELIC block or any month is not
// one of the 24 months up to `today` or its rate is refused as a typed one would be.
std::optional<std::vector<SelicRate>> selic_rates(std::string_view page, Date today);

// The version line of the page (marker "KV" + the two-digit year).
struct PublishedVersion {
  std::string version;  // letters, digits and dots only
  std::string date;     // build date "dd/mm/yy"
  long size = 0;        // announced size of the download
};
std::optional<PublishedVersion> version_line(std::string_view page, std::string_view year);

// The file name of a download: "KV20" + year + "-" + version + ".tar.gz"; the version as
// published when it is "Free" or begins with "Lib", otherwise only its digits. Empty when
// no version is left to name the file with.
std::string download_name(std::string_view year, std::string_view version);

// What the release key signs with a download, ahead of its bytes: the edition, the version
// as published (letters, digits and dots) and the file name, one per line. A signature made
// for one version and file name does not verify for any other.
std::string signed_header(std::string_view version, std::string_view file_name);

// Orders two version texts by their groups of digits ("3.1.2" after "3.1", "Lib3" after
// "Lib2"; trailing zero groups do not count): -1, 0 or 1. A text without digits comes
// before every numbered version.
int compare_versions(std::string_view a, std::string_view b);

// INTER: mode 0 at start (silent when the installation has no update host), mode 1 on
// demand (also tells when nothing is new). A download that verified ends the program so
// that its installer can run.
void INTER(int mode);
// BAIXARQ: downloads, verifies and prepares the installer of the version; true when the
// installer is ready to start after the program ends. A version older than the running
// program, a download past its size limit or one whose signature does not name this
// version and file are refused with a box.
bool BAIXARQ(std::string_view version, long size);

class CloudClient;
// TEM_INTER: the cloud actions' probe and log-in. The accountant's identification (CPFNUV,
// else CNPJNUV) must be registered (else a notice and an empty text); the service's host
// must answer over https (else "Erro no acesso a Nuvem. Tente depois!" and " "); then the
// client logs in, and its token (empty when refused, after the client's box) is returned
// and kept in CTOKEN. A token the client already holds is returned as it is. The
// one-argument form serves the run's client.
std::string TEM_INTER(CloudClient& client);
std::string TEM_INTER();

// Starts the installer BAIXARQ prepared, if any (the program's main calls it after the
// terminal was given back). Started with an argument vector, not waited for.
void start_pending_installer();

// The release key downloads are checked with: the one built into the program (nothing
// when the build was made without one: no download is then accepted). Tests that sign
// with a throw-away key pair put its public key in their Runtime with replace_release_key.
std::optional<sys::PublicKey> release_key();
void replace_release_key(const sys::PublicKey& key);

}  // namespace kv
