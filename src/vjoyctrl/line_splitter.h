#pragma once

#include "platform/byte_buffer.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vjoyctrl {

// Splits a received byte stream into LF-terminated UTF-8 lines; one CR right
// before the LF is not part of the line. Bytes wait in a platform::ByteBuffer,
// which consumes handled lines from the front in O(1). A line longer than the
// cap is dropped (with one error) instead of being buffered without end, and so
// is a line that is not valid UTF-8.
class LineSplitter {
  public:
    static constexpr qsizetype DEFAULT_MAX_LINE = 64 * 1024;
    static constexpr int LINES_PER_TICK = 10;

    enum class Error { LineTooLong, InvalidUtf8 };
    using LineFn = std::function<void(const QString& line)>;
    using ErrorFn = std::function<void(Error error)>;

    explicit LineSplitter(qsizetype max_line = DEFAULT_MAX_LINE) : mMaxLine(max_line) {}

    // The longest line kept; set before bytes arrive.
    void set_max_line(qsizetype max_line) { mMaxLine = max_line; }
    qsizetype max_line() const { return mMaxLine; }

    void append(const QByteArray& bytes);
    // Handles at most `budget` lines (empty and dropped lines count too): calls
    // on_line for every non-empty valid line in order. Returns the lines used.
    int split(int budget, const LineFn& on_line, const ErrorFn& on_error = {});

    // Bytes waiting (not yet consumed, not discarded).
    qsizetype pending() const { return qsizetype(mBuffer.size()); }
    // Storage held, consumed front included (for tests of the compaction).
    qsizetype capacity_used() const { return qsizetype(mBuffer.footprint()); }

  private:
    qsizetype mMaxLine;
    platform::ByteBuffer mBuffer;
    // Inside an overlong line whose error was reported: drop bytes up to its LF.
    bool mDiscarding = false;
};

} // namespace vjoyctrl
