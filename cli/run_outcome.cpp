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
  const auto endLine = [&] {
    if (!m_atLineStart) out += '\n';
    m_atLineStart = true;
  };
  size_t i = 0;
  if (m_lineFeedPaired && message.starts_with('\n')) i = 1;
  m_lineFeedPaired = false;
  for (; i < message.size(); ++i) {
    const char c = message[i];
    if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
      ++i;  // CR LF: one line end, below
    } else if (c == '\r') {
      endLine();
      m_lineFeedPaired = i + 1 == message.size();
      continue;
    } else if (c != '\n') {
      out += c;
      m_atLineStart = false;
      continue;
    }
    // A line end of the engine's own ends a line, an empty one too.
    out += '\n';
    m_atLineStart = true;
  }
  endLine();
  return out;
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
