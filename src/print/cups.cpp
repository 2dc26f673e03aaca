// Sending a rendered print job through libcups: the destination is looked up (by name at
// the scheduler, or built from an IPP address), a connection is made to it, the job is
// created under its name and the PDF is streamed as its one document.
#include "print/cups.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "rt/text.h"

namespace kv {

namespace {

constexpr int kConnectTimeoutMs = 10000;
// A printer reached at its own address has no queue: while it prints a job it answers a
// new one with "busy". The job is offered again for this long before it is given up.
constexpr auto kBusyWait = std::chrono::seconds(90);
constexpr auto kBusyPause = std::chrono::milliseconds(500);

struct Dests {
  cups_dest_t* list = nullptr;
  int count = 0;
  Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
  ~Dests() { cupsFreeDests(count, list); }
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
};

std::string dest_name(const cups_dest_t& d) {
  std::string name = d.name ? d.name : "";
  if (d.instance && *d.instance) name += std::string("/") + d.instance;
  return name;
}

bool is_ipp_address(std::string_view s) {
  return s.starts_with("ipp://") || s.starts_with("ipps://");
}

std::string last_cups_error() {
  const char* e = cupsLastErrorString();
  return e && *e ? cp850_to_cp1252(cp850(e)) : std::string();
}

sys::Failure failure(int code, std::string_view destination, std::string_view what) {
  std::string text = cp1252(std::string(what)) + cp850_to_cp1252(std::string(destination));
  if (const std::string why = last_cups_error(); !why.empty()) text += " (" + why + ")";
  return {std::move(text), code};
}

}  // namespace

std::vector<std::string> printer_names() {
  Dests dests;
  std::vector<std::string> names;
  for (int i = 0; i < dests.count; ++i) names.push_back(dest_name(dests.list[i]));
  return names;
}

sys::Status send_pdf_job(std::string_view destination_arg, const std::string& pdf_path,
                         std::string_view job_name) {
  const std::string destination(destination_arg);
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      is_ipp_address(destination)
          ? cupsGetDestWithURI(nullptr, destination.c_str())
          : cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.c_str(), nullptr),
      [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) return failure(kPrinterNotOpened, destination, "Impressora não encontrada: ");

  // An address is the printer itself; a name is reached through its scheduler.
  const unsigned flags =
      is_ipp_address(destination) ? CUPS_DEST_FLAGS_DEVICE : CUPS_DEST_FLAGS_NONE;
  std::unique_ptr<http_t, void (*)(http_t*)> http(
      cupsConnectDest(dest.get(), flags, kConnectTimeoutMs, nullptr, nullptr, 0, nullptr, nullptr),
      [](http_t* h) { httpClose(h); });
  if (!http)
    return failure(kPrinterNotOpened, destination, "Não foi possível conectar à impressora ");
  std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(
      cupsCopyDestInfo(http.get(), dest.get()), &cupsFreeDestInfo);
  if (!info) return failure(kPrinterNotOpened, destination, "A impressora não respondeu: ");

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pdf(std::fopen(pdf_path.c_str(), "rb"),
                                                      &std::fclose);
  if (!pdf) return sys::Failure{cp1252("Erro de leitura ") + pdf_path, kJobNotStarted};

  const std::string title = cp850_to_cp1252(std::string(job_name));
  int job = 0;
  const auto give_up = std::chrono::steady_clock::now() + kBusyWait;
  ipp_status_t created;
  while ((created = cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, title.c_str(), 0,
                                      nullptr)) == IPP_STATUS_ERROR_BUSY &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(kBusyPause);
  if (created > IPP_STATUS_OK_CONFLICTING || job <= 0)
    return failure(kJobNotStarted, destination, "A impressora recusou o trabalho: ");
  if (cupsStartDestDocument(http.get(), dest.get(), info.get(), job, title.c_str(), CUPS_FORMAT_PDF,
                            0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
    cupsCancelDestJob(http.get(), dest.get(), job);
    return failure(kJobNotStarted, destination, "A impressora recusou o documento: ");
  }
  char buffer[1 << 15];
  bool sent = true;
  for (std::size_t n; sent && (n = std::fread(buffer, 1, sizeof buffer, pdf.get())) > 0;)
    sent = cupsWriteRequestData(http.get(), buffer, n) == HTTP_STATUS_CONTINUE;
  if (cupsFinishDestDocument(http.get(), dest.get(), info.get()) > IPP_STATUS_OK_CONFLICTING ||
      !sent)
    return failure(kJobNotStarted, destination, "A impressora recusou o documento: ");
  return {};
}

}  // namespace kv
