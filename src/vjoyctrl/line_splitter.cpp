#include "line_splitter.h"

#include <QStringDecoder>

namespace vjoyctrl {

void LineSplitter::append(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    if (mDiscarding) {
        const qsizetype lf = bytes.indexOf('\n');
        if (lf < 0)
            return;
        mDiscarding = false;
        mBuffer.append(bytes.constData() + lf, bytes.size() - lf); // keeps the LF: an empty line
        return;
    }
    mBuffer.append(bytes);
}

void LineSplitter::compact() {
    if (mOffset == mBuffer.size()) {
        mBuffer.clear();
        mOffset = 0;
    } else if (mOffset > 4096 && mOffset * 2 > mBuffer.size()) {
        mBuffer.remove(0, mOffset);
        mOffset = 0;
    }
}

int LineSplitter::split(int budget, const LineFn& on_line, const ErrorFn& on_error) {
    int used = 0;
    while (used < budget && mOffset < mBuffer.size()) {
        const qsizetype lf = mBuffer.indexOf('\n', mOffset);
        if (lf < 0) {
            if (mBuffer.size() - mOffset > mMaxLine) {
                // No end in sight: drop what there is and the rest of the line.
                ++used;
                mBuffer.clear();
                mOffset = 0;
                mDiscarding = true;
                if (on_error)
                    on_error(Error::LineTooLong);
            }
            break;
        }
        ++used;
        const qsizetype start = mOffset;
        qsizetype length = lf - start;
        mOffset = lf + 1;
        // The cap applies to the line as received, so a line cut short while
        // waiting for its LF and the same line whole are judged alike.
        if (length > mMaxLine) {
            if (on_error)
                on_error(Error::LineTooLong);
            continue;
        }
        if (length > 0 && mBuffer.at(lf - 1) == '\r')
            --length; // CR LF ends a line as LF does
        if (length == 0)
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(QByteArrayView(mBuffer.constData() + start, length));
        if (decoder.hasError()) {
            if (on_error)
                on_error(Error::InvalidUtf8);
            continue;
        }
        on_line(line);
    }
    compact();
    return used;
}

} // namespace vjoyctrl
