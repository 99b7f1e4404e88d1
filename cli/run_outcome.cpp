#include "run_outcome.h"

#include <charconv>
#include <vector>

#include "zebconv_terms.h"

namespace zeb::cli {

namespace {

// The numbers that a message composed from `format` carries, in order; none
// when the message was not composed from it. The engine's formats hold
// "%d", "%ld", "%lld", "%lu", "%x" and "%s". Those "%s" that end the format take the line
// end; any other text runs up to the character that follows it in the
// format, or to the end when a conversion does.
std::optional<std::vector<long>> NumbersIn(std::string_view format, std::string_view text) {
  constexpr std::string_view kText = "%s";
  while (format.ends_with(kText)) {
    if (!text.ends_with(kLineEnd)) return std::nullopt;
    format.remove_suffix(kText.size());
    text.remove_suffix(std::string_view(kLineEnd).size());
  }
  std::vector<long> numbers;
  size_t t = 0;
  for (size_t f = 0; f < format.size();) {
    if (format[f] != '%' || (f + 1 < format.size() && format[f + 1] == '%')) {
      if (t == text.size() || text[t] != format[f]) return std::nullopt;
      f += format[f] == '%' ? 2 : 1;
      ++t;
      continue;
    }
    ++f;
    while (f < format.size() && format[f] == 'l') ++f;
    if (f == format.size()) return std::nullopt;
    const char conversion = format[f++];
    if (conversion == 's') {
      t = f == format.size() || format[f] == '%' ? text.size() : text.find(format[f], t);
      if (t == std::string_view::npos) return std::nullopt;
      continue;
    }
    if (conversion != 'd' && conversion != 'u' && conversion != 'x') return std::nullopt;
    long value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + t, text.data() + text.size(), value, conversion == 'x' ? 16 : 10);
    if (error != std::errc()) return std::nullopt;
    t = static_cast<size_t>(end - text.data());
    numbers.push_back(value);
  }
  if (t != text.size()) return std::nullopt;
  return numbers;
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
  if (NumbersIn(msg::kCancelled, message)) m_cancelled = true;
  const bool complete = NumbersIn(msg::kComplete, message).has_value();
  if (complete || NumbersIn(msg::kInterrupted, message)) {
    m_ended = complete;
    return true;
  }
  // A run that goes on past damaged records tells how many it skipped.
  if (m_ended && !m_errors && NumbersIn(msg::kDamagedSkipped, message)) return true;
  // So does one that converts characters, of what it met.
  for (const char* counted : {msg::kReadAsUtf8, msg::kUnreadable, msg::kNotInCodePage})
    if (m_ended && !m_errors && NumbersIn(counted, message)) return true;
  // The counts follow the end message.
  if (m_ended && !m_errors) {
    if (const std::optional<std::vector<long>> counts = NumbersIn(msg::kCounts, message)) {
      m_errors = counts->front();
      return true;
    }
  }
  return false;
}

bool TellsWhyTheRunStopped(std::string_view message) {
  static constexpr const char* kReasons[] = {
      msg::kNonNumericLength, msg::kXmlNotWellFormed, msg::kCtrlZLeftUnread,  msg::kOutOfMemory,
      msg::kPendingFull,      msg::kStoreFull,        msg::kCannotWriteOutput, msg::kCannotReadInput,
      msg::kCannotWriteLog,   msg::kCannotReadHoldings, msg::kCancelled,
  };
  // What stopped the reading of a holdings file is said of that file.
  if (message.starts_with(msg::kHoldingsFilePrefix))
    message.remove_prefix(std::string_view(msg::kHoldingsFilePrefix).size());
  for (const char* reason : kReasons)
    if (NumbersIn(reason, message)) return true;
  return false;
}

ExitStatus RunOutcome::Status() const {
  if (m_cancelled) return kExitCancelled;
  if (!m_ended || !*m_ended) return kExitFailed;
  // Without the count the errors are unknown: never report a clean run then.
  if (!m_errors || *m_errors != 0) return kExitRecordErrors;
  return kExitOk;
}

}  // namespace zeb::cli
