#include "widgets/KeyJudge.h"

#include <algorithm>

namespace kiostra {

namespace {

// The window system's clock may stamp a repeat a little before its delay is quite up.
constexpr qint64 kRepeatEarlyMs = 10;
// A first repeat later than this past the delay is not the window system's: a key pressed again
// after its release was lost, rather than a server held up this long.
constexpr qint64 kFirstRepeatLateMs = 400;
// Repeats after the first come at the window system's rate (25 a second unless set otherwise);
// one further than this from the repeat before is a new press.
constexpr qint64 kRepeatGapMs = 400;
// The releases of a key the window system reported last, read apart from its own key events.
constexpr size_t kReleasesKept = 8;
// The presses the window system reported last, read apart from its own key events.
constexpr size_t kPressesKept = 32;

} // namespace

bool IsCodeCharacter(const QString& text, Qt::KeyboardModifiers modifiers)
{
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != u' ' &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool KeyJudge::onSchedule(qint64 time, qint64 since, qint64 last, int repeats, bool atRelease) const
{
    if (time - since < repeatDelayMs_ - kRepeatEarlyMs)
        return false;
    // A release and a press of one key at the very same time are the X server's repeat, however
    // late a busy server sends it: no hand does that.
    if (atRelease)
        return true;
    if (repeats == 0)
        return time - since <= repeatDelayMs_ + kFirstRepeatLateMs;
    return time > last && time - last <= kRepeatGapMs;
}

bool KeyJudge::judgeRepeat(const KeyFacts& key)
{
    const qint64 time = key.timestamp;
    auto d = down_.find(key.key);
    if (key.type == QEvent::KeyRelease) {
        if (d == down_.end()) {
            // A key whose press the program never saw: the window system's word, and a press at
            // this very time is its repeat (the X server's release and press of a held key).
            if (!key.flaggedRepeat)
                lastRelease_ = {key.key, time, Down{time - repeatDelayMs_, time, 1}};
            return key.flaggedRepeat;
        }
        const Down held = d->second;
        // The X server's repeat is a release and a press at one time: the key stays down.
        const bool repeat =
            key.flaggedRepeat && (time <= 0 || onSchedule(time, held.since, held.last, held.repeats, true));
        if (!repeat) {
            down_.erase(d);
            lastRelease_ = {key.key, time, held};
            return false;
        }
        d->second.repeatRelease = time; // its press, at the same time, is the same repeat
        return true;
    }
    // Let go since its last press, by the window system's own word, though its release reached
    // no window the program has (the window it was typed into went on its press): no longer down.
    if (d != down_.end() && key.scanCode != 0 && time > 0) {
        // The window system's events reach the program apart: its own release may be read first.
        const std::deque<qint64>& releases = releasedAnywhere_[key.scanCode];
        const auto r =
            std::find_if(releases.begin(), releases.end(), [&](qint64 t) { return t >= d->second.last && t < time; });
        if (r != releases.end()) {
            lastRelease_ = {key.key, *r, d->second};
            down_.erase(d);
            d = down_.end();
        }
    }
    // What is known of the key: down since its press, or released at this very time (a repeat's
    // release and press read apart).
    Down held;
    bool known = false, atRelease = false;
    if (d != down_.end()) {
        held = d->second;
        known = true;
        atRelease = time > 0 && held.repeatRelease == time;
    } else if (time > 0 && lastRelease_.key == key.key && lastRelease_.time == time) {
        held = lastRelease_.down;
        known = atRelease = true;
    }
    const bool repeat =
        known && time > 0 ? onSchedule(time, held.since, held.last, held.repeats, atRelease) : key.flaggedRepeat;
    if (!repeat)
        down_[key.key] = {time, time, 0, -1, key.scanCode};
    else if (known)
        down_[key.key] = {held.since, time, held.repeats + 1, -1, key.scanCode};
    else
        down_[key.key] = {time - repeatDelayMs_, time, 1, -1, key.scanCode}; // held since before the program saw it
    return repeat;
}

void KeyJudge::pressedAnywhere(quint32 scanCode, qint64 time)
{
    if (scanCode == 0 || time <= 0)
        return;
    const auto& sent = delivered_[scanCode];
    const bool got = std::find(sent.begin(), sent.end(), std::pair{true, time}) != sent.end();
    pressedAnywhere_.push_back({scanCode, time, got});
    if (pressedAnywhere_.size() > kPressesKept)
        pressedAnywhere_.pop_front();
}

void KeyJudge::delivered(bool press, quint32 scanCode, qint64 time)
{
    if (scanCode == 0 || time <= 0)
        return;
    auto& sent = delivered_[scanCode];
    sent.emplace_back(press, time);
    if (sent.size() > kReleasesKept)
        sent.pop_front();
    if (press)
        for (Pressed& p : pressedAnywhere_)
            if (p.scanCode == scanCode && p.time == time)
                p.got = true;
}

bool KeyJudge::pressDelivered(quint32 scanCode, qint64 releaseTime) const
{
    const auto found = delivered_.find(scanCode);
    if (found == delivered_.end())
        return false;
    const auto& sent = found->second;
    const auto release = std::find(sent.rbegin(), sent.rend(), std::pair{false, releaseTime});
    return release != sent.rend() && std::next(release) != sent.rend() && std::next(release)->first;
}

bool KeyJudge::lostSinceCode(const KeyFacts& key)
{
    if (key.scanCode == 0 || key.timestamp <= 0)
        return false;
    bool lost = false;
    for (Pressed& p : pressedAnywhere_) {
        if (p.got)
            continue;
        if (p.scanCode == key.scanCode && p.time == key.timestamp)
            p.got = true;
        else if (lastCodeCharacter_ > 0 && p.time > lastCodeCharacter_ && p.time < key.timestamp &&
                 key.timestamp - lastCodeCharacter_ < kCodeEndMs)
            lost = p.got = true;
    }
    // The presses made at a scanner's pace right before this character, back to the last key the
    // program got: one it never got is the head of this code (the window manager held the
    // keyboard while it moved it between two of the program's windows).
    if (!IsCodeCharacter(key.text, key.modifiers))
        return lost;
    qint64 from = key.timestamp;
    for (auto p = pressedAnywhere_.rbegin(); p != pressedAnywhere_.rend(); ++p) {
        if (p->time >= key.timestamp)
            continue;
        if (p->time <= lastPressed_ || from - p->time >= kScanGapMs)
            break;
        from = p->time;
        if (!p->got)
            lost = p->got = true;
    }
    return lost;
}

void KeyJudge::releasedAnywhere(quint32 scanCode, qint64 time)
{
    if (scanCode == 0 || time <= 0)
        return;
    std::deque<qint64>& releases = releasedAnywhere_[scanCode];
    releases.push_back(time);
    if (releases.size() > kReleasesKept)
        releases.pop_front();
}

KeyJudgement KeyJudge::judge(const KeyFacts& key)
{
    KeyJudgement j;
    j.codeCharacter = IsCodeCharacter(key.text, key.modifiers);
    // Presses not yet let go, by key: a key pressed again before its release was read counts twice.
    int& unreleased = unreleased_[key.key];
    // A press Qt took no further (an accent composed with the next letter) was got all the same.
    const bool pressSeen = key.type == QEvent::KeyPress || unreleased > 0 ||
        (key.scanCode != 0 && pressDelivered(key.scanCode, key.timestamp));
    unreleased = std::max(0, unreleased + (key.type == QEvent::KeyPress ? 1 : -1));
    // Matched against the window system's presses as it comes, a repeat too.
    const bool lostBefore = key.type == QEvent::KeyPress && lostSinceCode(key);
    if (judgeRepeat(key)) {
        j.kind = KeyKind::Repeat;
        return j;
    }
    const qint64 time = key.timestamp;
    j.pressLost = lostBefore;
    if (key.type != QEvent::KeyPress) {
        const bool ofCode =
            j.codeCharacter || key.key == Qt::Key_Return || key.key == Qt::Key_Enter || key.key == Qt::Key_Tab;
        j.pressLost = !pressSeen && ofCode && time > 0 && lastCodeCharacter_ > 0 && time >= lastCodeCharacter_ &&
            time - lastCodeCharacter_ < kCodeEndMs;
        return j;
    }
    // A key sent without the window system's time (0) tells nothing of its pace.
    if (time > 0 && lastPressed_ > 0 && time >= lastPressed_ && time - lastPressed_ < kScanGapMs)
        j.kind = time == lastPressed_ ? KeyKind::AtOnce : KeyKind::Burst;
    lastPressed_ = time;
    j.followsCode = !j.codeCharacter && lastCodeCharacter_ > 0 && time >= lastCodeCharacter_ &&
        time - lastCodeCharacter_ < kCodeEndMs;
    lastCodeCharacter_ = j.codeCharacter ? time : 0;
    return j;
}

} // namespace kiostra
