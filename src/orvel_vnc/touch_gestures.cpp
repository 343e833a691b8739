#include "touch_gestures.h"

#include <algorithm>
#include <cmath>

namespace orvel_vnc {

namespace {
double length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

QString num(double v) {
    return QString::number(std::round(v * 100) / 100);
}

GestureAction action(GestureAction::Kind kind) {
    GestureAction a{kind, {}, {}, 0, 1.0};
    return a;
}
} // namespace

QString GestureAction::text() const {
    switch (kind) {
    case MoveTo:
        return QStringLiteral("M%1,%2").arg(num(pos.x()), num(pos.y()));
    case MoveBy:
        return QStringLiteral("D%1,%2").arg(num(delta.x()), num(delta.y()));
    case Press:
        return QStringLiteral("P%1").arg(button);
    case Release:
        return QStringLiteral("R%1").arg(button);
    case Wheel:
        return QStringLiteral("W%1").arg(button);
    case Zoom:
        return QStringLiteral("Z%1").arg(num(factor));
    case Pan:
        return QStringLiteral("V%1,%2").arg(num(delta.x()), num(delta.y()));
    }
    return {};
}

void TouchGestures::reset() {
    mState = State::Idle;
    mFingers.clear();
    mPair.clear();
    mMaxFingers = 0;
    mWheel = {};
    mHeld = false;
}

GestureActions TouchGestures::set_mode(Mode mode) {
    GestureActions out = cancel();
    mMode = mode;
    return out;
}

GestureActions TouchGestures::cancel() {
    GestureActions out;
    if (mHeld) {
        GestureAction r = action(GestureAction::Release);
        r.button = 1;
        out.push_back(r);
    }
    reset();
    return out;
}

std::optional<double> TouchGestures::deadline() const {
    if (mState == State::Pending && mMode == Mode::Direct && mMaxFingers == 1)
        return mStart + mConfig.long_press;
    if (mState == State::TapWait)
        return mTapEnd + mConfig.double_tap;
    return std::nullopt;
}

GestureActions TouchGestures::tick(double t) {
    GestureActions out;
    timers(t, out);
    return out;
}

void TouchGestures::timers(double t, GestureActions& out) {
    const std::optional<double> due = deadline();
    if (!due || t < *due)
        return;
    if (mState == State::Pending) {
        mState = State::LongHeld; // within slop all along
    } else if (mState == State::TapWait) {
        click(1, out, std::nullopt);
        reset();
    }
}

void TouchGestures::click(int button, GestureActions& out, std::optional<QPointF> at) {
    if (at) {
        GestureAction m = action(GestureAction::MoveTo);
        m.pos = *at;
        out.push_back(m);
    }
    GestureAction p = action(GestureAction::Press);
    p.button = button;
    out.push_back(p);
    GestureAction r = action(GestureAction::Release);
    r.button = button;
    out.push_back(r);
}

QPointF TouchGestures::centroid(bool start) const {
    QPointF sum;
    for (int i = 0; i < mPair.size(); ++i)
        sum += start ? mPairStart[i] : mFingers.value(mPair[i]).last;
    return mPair.isEmpty() ? sum : sum / double(mPair.size());
}

double TouchGestures::spread(bool start) const {
    if (mPair.size() < 2)
        return 0;
    if (start)
        return length(mPairStart[0] - mPairStart[1]);
    return length(mFingers.value(mPair[0]).last - mFingers.value(mPair[1]).last);
}

GestureActions TouchGestures::down(int id, const QPointF& pos, double t) {
    GestureActions out;
    timers(t, out);
    if (mFingers.contains(id))
        return out;
    switch (mState) {
    case State::Idle:
        reset();
        mState = State::Pending;
        mStart = mLastTime = t;
        break;
    case State::TapWait:
        mState = State::TapAgain;
        mStart = mLastTime = t;
        break;
    default:
        break;
    }
    mFingers.insert(id, {pos, pos});
    if (mPair.size() < 2 && (mState == State::Pending || mState == State::TapAgain)) {
        mPairStart[mPair.size()] = pos;
        mPair.append(id);
    }
    if (mState == State::Pending)
        mMaxFingers = std::max(mMaxFingers, int(mFingers.size()));
    else if (mState == State::TapAgain && mFingers.size() > 1)
        mState = State::Done; // not a tap and a half
    return out;
}

void TouchGestures::decide_one(const QPointF& pos, double t, GestureActions& out) {
    const Finger& f = mFingers[mPair[0]];
    if (mMode == Mode::Touchpad) {
        mState = State::Relative;
        relative(pos - f.start, t - mLastTime, out);
        return;
    }
    if (!mPanRegion.isEmpty() && !mPanRegion.contains(f.start)) {
        mState = State::Pan;
        GestureAction v = action(GestureAction::Pan);
        v.delta = pos - f.start;
        out.push_back(v);
        return;
    }
    mState = State::Hover;
    GestureAction m = action(GestureAction::MoveTo);
    m.pos = pos;
    out.push_back(m);
}

void TouchGestures::decide_two(GestureActions& out) {
    const double change = spread(false) - spread(true);
    const QPointF shift = centroid(false) - centroid(true);
    if (std::abs(change) > mConfig.pinch_threshold) {
        mState = State::Pinch;
        mLastSpread = spread(true);
        const double s = spread(false);
        if (mLastSpread > 0 && s > 0) {
            GestureAction z = action(GestureAction::Zoom);
            z.factor = s / mLastSpread;
            z.pos = centroid(false);
            out.push_back(z);
            mLastSpread = s;
        }
    } else if (length(shift) > mConfig.slop && std::abs(change) < length(shift)) {
        mState = State::Scroll;
        mLastCentroid = centroid(true);
        scroll_to(centroid(false), out);
    }
}

void TouchGestures::scroll_to(const QPointF& c, GestureActions& out) {
    const QPointF d = c - mLastCentroid;
    mLastCentroid = c;
    const double step = mConfig.wheel_step / std::max(0.05, mConfig.wheel_speed);
    const double delta[2] = {d.x(), d.y()};
    double acc[2] = {mWheel.x(), mWheel.y()};
    // Fingers down or right: up (4) or left (6), as the content follows them.
    const int forward[2] = {6, 4};
    const int backward[2] = {7, 5};
    for (int axis = 1; axis >= 0; --axis) {
        if (delta[axis] == 0)
            continue;
        // Turning fingers turn the wheel at once: what was owed the other way goes.
        if ((acc[axis] > 0) != (delta[axis] > 0))
            acc[axis] = 0;
        acc[axis] += delta[axis];
        while (std::abs(acc[axis]) >= step) {
            GestureAction w = action(GestureAction::Wheel);
            w.button = acc[axis] > 0 ? forward[axis] : backward[axis];
            out.push_back(w);
            acc[axis] -= acc[axis] > 0 ? step : -step;
        }
    }
    mWheel = QPointF(acc[0], acc[1]);
}

void TouchGestures::relative(const QPointF& delta, double dt, GestureActions& out) {
    if (delta.isNull())
        return;
    const double speed = dt > 0 ? length(delta) / dt : 0;
    const double gain =
        mConfig.pointer_speed * (1.0 + mConfig.acceleration * std::min(speed / 1000.0, 4.0));
    GestureAction m = action(GestureAction::MoveBy);
    m.delta = delta * gain;
    out.push_back(m);
}

GestureActions TouchGestures::move(int id, const QPointF& pos, double t) {
    GestureActions out;
    timers(t, out);
    auto it = mFingers.find(id);
    if (it == mFingers.end())
        return out;
    const QPointF last = it->last;
    if (pos == last)
        return out;
    it->last = pos;
    const bool primary = !mPair.isEmpty() && mPair[0] == id;
    const bool paired = mPair.contains(id);
    const bool beyond = length(pos - it->start) > mConfig.slop;
    switch (mState) {
    case State::Pending:
        if (mMaxFingers == 1) {
            if (beyond)
                decide_one(pos, t, out);
        } else if (mMaxFingers == 2 && mFingers.size() == 2 && paired) {
            decide_two(out);
        } else if (beyond) {
            mState = State::Done; // three fingers drag, or one left of a pair
        }
        break;
    case State::LongHeld:
        if (beyond) {
            mState = State::Drag;
            GestureAction m = action(GestureAction::MoveTo);
            m.pos = it->start;
            out.push_back(m);
            GestureAction p = action(GestureAction::Press);
            p.button = 1;
            out.push_back(p);
            mHeld = true;
            m.pos = pos;
            out.push_back(m);
        }
        break;
    case State::TapAgain:
        if (beyond) {
            mState = State::Drag;
            GestureAction p = action(GestureAction::Press);
            p.button = 1;
            out.push_back(p);
            mHeld = true;
            relative(pos - it->start, t - mLastTime, out);
        }
        break;
    case State::Hover:
        if (primary) {
            GestureAction m = action(GestureAction::MoveTo);
            m.pos = pos;
            out.push_back(m);
        }
        break;
    case State::Drag:
        if (!primary)
            break;
        if (mMode == Mode::Direct) {
            GestureAction m = action(GestureAction::MoveTo);
            m.pos = pos;
            out.push_back(m);
        } else {
            relative(pos - last, t - mLastTime, out);
        }
        break;
    case State::Relative:
        if (primary)
            relative(pos - last, t - mLastTime, out);
        break;
    case State::Pan:
        if (primary) {
            GestureAction v = action(GestureAction::Pan);
            v.delta = pos - last;
            out.push_back(v);
        }
        break;
    case State::Scroll:
        if (paired && mFingers.size() >= 2)
            scroll_to(centroid(false), out);
        break;
    case State::Pinch:
        if (paired && mFingers.size() >= 2) {
            const double s = spread(false);
            if (mLastSpread > 0 && s > 0 && s != mLastSpread) {
                GestureAction z = action(GestureAction::Zoom);
                z.factor = s / mLastSpread;
                z.pos = centroid(false);
                out.push_back(z);
            }
            mLastSpread = s;
        }
        break;
    case State::Idle:
    case State::Done:
    case State::TapWait:
        break;
    }
    if (primary)
        mLastTime = t;
    return out;
}

GestureActions TouchGestures::up(int id, const QPointF& pos, double t) {
    GestureActions out = move(id, pos, t);
    if (!mFingers.contains(id))
        return out;
    const Finger f = mFingers.take(id);
    // A finger of a pair that lifts ends the pair's scroll or pinch.
    if ((mState == State::Scroll || mState == State::Pinch) && mPair.contains(id))
        mState = State::Done;
    if (!mFingers.isEmpty())
        return out;
    const bool quick = t - mStart < mConfig.long_press;
    switch (mState) {
    case State::Pending:
        if (!quick)
            break;
        if (mMaxFingers == 1) {
            if (mMode == Mode::Direct) {
                click(1, out, f.start);
            } else {
                mState = State::TapWait;
                mTapEnd = t;
                mFingers.clear();
                mPair.clear();
                return out;
            }
        } else if (mMaxFingers <= 3) {
            const int button = mMaxFingers == 2 ? 3 : 2;
            std::optional<QPointF> at;
            if (mMode == Mode::Direct)
                at = centroid(true);
            click(button, out, at);
        }
        break;
    case State::LongHeld:
        click(3, out, f.start);
        break;
    case State::TapAgain:
        // A double tap: two clicks.
        click(1, out, std::nullopt);
        click(1, out, std::nullopt);
        break;
    case State::Drag: {
        GestureAction r = action(GestureAction::Release);
        r.button = 1;
        out.push_back(r);
        mHeld = false;
        break;
    }
    default:
        break;
    }
    reset();
    return out;
}

} // namespace orvel_vnc
