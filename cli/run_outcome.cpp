#include "run_outcome.h"

#include <charconv>

namespace zeb::cli {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The number at the start of `text`; none when there is no digit.
std::optional<long> LeadingNumber(std::string_view& text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return value;
}

}  // namespace

std::string LineEnds::Feed(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 1);
  if (m_heldCarriageReturn) {
    m_heldCarriageReturn = false;
    if (message.empty() || message[0] != '\n') out += '\r';
  }
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '\r') {
      out += message[i];
    } else if (i + 1 == message.size()) {
      m_heldCarriageReturn = true;
    } else if (message[i + 1] != '\n') {
      out += '\r';
    }
  }
  return out;
}

std::string LineEnds::Finish() {
  const bool held = m_heldCarriageReturn;
  m_heldCarriageReturn = false;
  return held ? "\r" : "";
}

bool RunOutcome::Take(std::string_view message) {
  constexpr std::string_view kComplete = "Conversion complete :";
  constexpr std::string_view kInterrupted = "Conversion interrupted :";
  constexpr std::string_view kErrors = "Errors ";
  constexpr std::string_view kWarnings = " Warnings ";
  if (StartsWith(message, kComplete) || StartsWith(message, kInterrupted)) {
    m_ended = StartsWith(message, kComplete);
    return true;
  }
  // A run that goes on past damaged records tells how many it skipped.
  if (m_ended && !m_errors && StartsWith(message, "Damaged records skipped ")) return true;
  // "Errors %d Warnings %d" follows the end message.
  if (m_ended && !m_errors && StartsWith(message, kErrors)) {
    std::string_view rest = message.substr(kErrors.size());
    const std::optional<long> errors = LeadingNumber(rest);
    if (errors && StartsWith(rest, kWarnings)) {
      m_errors = errors;
      return true;
    }
  }
  return false;
}

ExitStatus RunOutcome::Status() const {
  if (!m_ended || !*m_ended) return kExitFailed;
  // Without the count the errors are unknown: never report a clean run then.
  if (!m_errors || *m_errors != 0) return kExitRecordErrors;
  return kExitOk;
}

}  // namespace zeb::cli
