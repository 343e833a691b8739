#include "line_splitter.h"

#include <QStringDecoder>
#include <cstring>

namespace vjoyctrl {

void LineSplitter::append(const QByteArray& bytes) {
    const char* from = bytes.constData();
    qsizetype n = bytes.size();
    if (n == 0)
        return;
    if (mDiscarding) {
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(n)));
        if (!lf)
            return;
        mDiscarding = false;
        n -= lf - from;
        from = lf; // keeps the LF: an empty line
    }
    mBuffer.append(from, n);
}

int LineSplitter::split(int budget, const LineFn& on_line, const ErrorFn& on_error) {
    int used = 0;
    while (used < budget && !mBuffer.empty()) {
        const char* start = mBuffer.data();
        const auto* lf =
            static_cast<const char*>(std::memchr(start, '\n', size_t(mBuffer.size())));
        if (!lf) {
            if (mBuffer.size() > mMaxLine) {
                // No end in sight: drop what there is and the rest of the line.
                ++used;
                mBuffer.release();
                mDiscarding = true;
                if (on_error)
                    on_error(Error::LineTooLong);
            }
            break;
        }
        ++used;
        qsizetype length = lf - start;
        // The cap applies to the line as received, so a line cut short while
        // waiting for its LF and the same line whole are judged alike.
        const bool too_long = length > mMaxLine;
        if (!too_long && length > 0 && lf[-1] == '\r')
            --length; // CR LF ends a line as LF does
        QString line;
        bool valid = true;
        if (!too_long && length > 0) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            line = decoder.decode(QByteArrayView(start, length));
            valid = !decoder.hasError();
        }
        // Consumed before the callbacks, which may append.
        mBuffer.consume(lf + 1 - start);
        if (too_long) {
            if (on_error)
                on_error(Error::LineTooLong);
        } else if (!valid) {
            if (on_error)
                on_error(Error::InvalidUtf8);
        } else if (length > 0) {
            on_line(line);
        }
    }
    return used;
}

} // namespace vjoyctrl
