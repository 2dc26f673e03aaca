// Printers of the machine: the CUPS destinations (the scheduler's, or those CUPS_SERVER
// names) and IPP printers given by their address (ipp://host:port/path), and the sending of
// a rendered print job to one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv {

// Failure codes of a printer that did not take a job (sys::Failure::code).
inline constexpr int kPrinterNotOpened = 1;  // missing or not reachable
inline constexpr int kJobNotStarted = 2;     // refused the job or its document

// Names of the destinations CUPS knows (instances as "name/instance"), in its order.
std::vector<std::string> printer_names();

// Sends the PDF file as one job named job_name to the destination: a CUPS destination
// name or an ipp:// / ipps:// address. The failure names the destination and says what
// went wrong (missing, refused, not reachable).
[[nodiscard]] sys::Status send_pdf_job(std::string_view destination, const std::string& pdf_path,
                                       std::string_view job_name);

}  // namespace kv
