// The judge of each key, from the window system's facts alone: timed key sequences as a person,
// a scanner and the window system's repeat make them, and what each key is.
#include "widgets/KeyJudge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiostra::test {
namespace {

// One step of a timed sequence, fed to the judge in list order. When heardAnywhere is set the
// judge is only told of the release, so expected is not compared.
struct Step {
    bool press;
    int key;
    qint64 time;
    bool flagged;
    KeyKind expected;
    bool heardAnywhere = false; // a release the window system sent to no window the program has
};

// A press or a release of `key` at `time`, flagged a repeat by the window system or not.
Step down(int key, qint64 time, KeyKind expected, bool flagged = false)
{
    return {true, key, time, flagged, expected};
}
// The default is Person because an unflagged release looks the same whether the key was let go or
// the X server is repeating it. Only the press that follows at the same time shows the repeat.
Step up(int key, qint64 time, KeyKind expected = KeyKind::Person, bool flagged = false)
{
    return {false, key, time, flagged, expected};
}

// The window system's release of `key`, whatever window it went to (the judge only hears of it).
Step upAnywhere(int key, qint64 time)
{
    return {false, key, time, false, KeyKind::Person, true};
}

// Gives each key a stable number, so that a key heard from the window system and the same key read
// as an event are matched. Enter (0x01000004) gives 4 + 8 = 12 and '0' gives 48 + 8 = 56. Only the
// low byte counts, so the keys of one sequence must differ in it: F10 and '9' would both give 65.
quint32 scanCodeOf(int key)
{
    return quint32(key & 0xff) + 8;
}

// The range from Key_0 to Key_Z also takes in the signs between the digits and the letters, such
// as ';'. Keys outside it, F10 for one, get no text, which is how an action key differs from a
// typed character.
QString textOf(int key)
{
    if (key == Qt::Key_Return)
        return QStringLiteral("\r");
    if (key >= Qt::Key_0 && key <= Qt::Key_Z)
        return QString(QChar(key));
    return {};
}

// Used only in the failure text, so that a wrong judgement reads as a word and not as a number.
const char* nameOf(KeyKind kind)
{
    switch (kind) {
    case KeyKind::Person: return "person";
    case KeyKind::Burst: return "burst";
    case KeyKind::AtOnce: return "at once";
    case KeyKind::Repeat: return "repeat";
    }
    return "?";
}

// Keys typed one after another, each `gapMs` after the one before: press and release apart.
std::vector<Step> typed(const char* keys, qint64 from, qint64 gapMs, KeyKind pace)
{
    std::vector<Step> steps;
    qint64 time = from;
    // With a gap of 5 from 1000, the first key goes down at 1000 and up at 1002 (5 / 2 rounds
    // down), the second goes down at 1005, and the Enter of "9780201\n" at 1035. Each key is up
    // before the next goes down, so no typed sequence rolls over.
    for (const char* c = keys; *c; ++c, time += gapMs) {
        const int key = *c == '\n' ? int(Qt::Key_Return) : int(*c);
        // The first key has none before it to measure a pace from, so it is a person's even in a
        // scan.
        steps.push_back(down(key, time, c == keys ? KeyKind::Person : pace));
        steps.push_back(up(key, time + gapMs / 2));
    }
    return steps;
}

constexpr int kEnter = Qt::Key_Return;
constexpr int kF10 = Qt::Key_F10;
// Times written with kDelay move with the judge's own delay. The row with a second press at 1300
// uses a fixed time and holds only while the delay is longer than 300 ms.
constexpr qint64 kDelay = KeyJudge::kDefaultRepeatDelayMs;
constexpr auto P = KeyKind::Person, B = KeyKind::Burst, A = KeyKind::AtOnce, R = KeyKind::Repeat;

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Each row is judged from a clean start, in the order written and not by time: one row hears a
// release stamped 1100 + kDelay before it reads the press stamped 1020 + kDelay. The typed rows
// mark where a scanner's pace ends: gaps of 35 and 39 ms are a burst, 80 ms is a person. Rows that
// look alike differ in one fact, such as the flag or a release heard in between, so changing a
// time or a flag can change what the row tests.
const std::vector<Sequence> sequences = {
    {"a held key, its repeats flagged as Qt reads them: each a release and a press at one time",
     {down(kEnter, 1000, P), up(kEnter, 1000 + kDelay, R, true), down(kEnter, 1000 + kDelay, R, true),
      up(kEnter, 1040 + kDelay, R, true), down(kEnter, 1040 + kDelay, R, true), up(kEnter, 1060 + kDelay)}},
    {"a held key on the X server, each repeat's release and press read apart and not flagged",
     {down(kEnter, 1000, P), up(kEnter, 1000 + kDelay), down(kEnter, 1000 + kDelay, R), up(kEnter, 1040 + kDelay),
      down(kEnter, 1040 + kDelay, R), up(kEnter, 1070 + kDelay)}},
    {"a held key on a busy X server: its repeats late, each a release and a press at one time",
     {down(kEnter, 1000, P), up(kEnter, 1900 + kDelay), down(kEnter, 1900 + kDelay, R), up(kEnter, 2700 + kDelay),
      down(kEnter, 2700 + kDelay, R), up(kEnter, 2750 + kDelay)}},
    {"a held key on a busy X server, its late repeats flagged as Qt reads them",
     {down(kEnter, 1000, P), up(kEnter, 1000 + kDelay, R, true), down(kEnter, 1000 + kDelay, R, true),
      up(kEnter, 1900 + kDelay, R, true), down(kEnter, 1900 + kDelay, R, true), up(kEnter, 1950 + kDelay)}},
    {"a key pressed again at the time of its release, sooner than the repeat delay",
     {down(kEnter, 1000, P), up(kEnter, 1300), down(kEnter, 1300, P), up(kEnter, 1350)}},
    {"a held key on the X server whose first repeat's press the program never saw",
     {down(kEnter, 1000, P), up(kEnter, 1000 + kDelay), up(kEnter, 1040 + kDelay), down(kEnter, 1040 + kDelay, R),
      up(kEnter, 1080 + kDelay), down(kEnter, 1080 + kDelay, R), up(kEnter, 1100 + kDelay)}},
    {"a held key repeated by presses alone",
     {down(kEnter, 1000, P), down(kEnter, 1005 + kDelay, R), down(kEnter, 1045 + kDelay, R),
      down(kEnter, 1085 + kDelay, R), up(kEnter, 1100 + kDelay)}},
    {"a held key the program first sees repeated (pressed in another program)",
     {down(kEnter, 1000, R, true), down(kEnter, 1040, R, true), up(kEnter, 1060)}},
    {"a release lost with its window: the press 0,5 s later is a person's",
     {down(kEnter, 1000, P), down(kEnter, 1500, P), up(kEnter, 1600)}},
    {"a release lost with its window, Qt still flagging the next press a repeat",
     {down(kEnter, 1000, P), down(kEnter, 1500, P, true), up(kEnter, 1600)}},
    {"a release lost with its window: a press long after the repeat delay is a person's",
     {down(kEnter, 1000, P), down(kEnter, 1000 + kDelay + 500, P), up(kEnter, 1100 + kDelay + 500)}},
    {"a release lost after a held key's repeats: a press 0,6 s after the last repeat is a person's",
     {down(kEnter, 1000, P), down(kEnter, 1000 + kDelay, R), down(kEnter, 1040 + kDelay, R),
      down(kEnter, 1640 + kDelay, P), up(kEnter, 1700 + kDelay)}},
    {"a release lost with its window but heard from the window system: a press at the first repeat's time is a "
     "person's",
     {down(kEnter, 1000, P), upAnywhere(kEnter, 1120), down(kEnter, 1020 + kDelay, P), up(kEnter, 1100 + kDelay)}},
    {"the same, the second press's own release heard before that press is read",
     {down(kEnter, 1000, P), upAnywhere(kEnter, 1120), upAnywhere(kEnter, 1100 + kDelay),
      down(kEnter, 1020 + kDelay, P), up(kEnter, 1100 + kDelay)}},
    {"a held key whose release is heard only as it is let go: its repeats stay repeats",
     {down(kEnter, 1000, P), down(kEnter, 1005 + kDelay, R), down(kEnter, 1045 + kDelay, R),
      upAnywhere(kEnter, 1060 + kDelay), up(kEnter, 1060 + kDelay)}},
    {"keys sent with no gap (a programmed F10 Enter Enter, Qt flagging the pair at one time)",
     {down(kF10, 1000, P), up(kF10, 1000), down(kEnter, 1001, B), up(kEnter, 1001, P, true),
      down(kEnter, 1001, A, true), up(kEnter, 1002)}},
    {"a rolled-over pair: the second pressed before the first is let go",
     {down('1', 1000, P), down('2', 1015, B), up('1', 1030), up('2', 1050)}},
    {"a scanner at 5 ms a key", typed("9780201\n", 1000, 5, B)},
    {"a scanner at 39 ms a key", typed("978020\n", 1000, 39, B)},
    {"a fast typist at 35 ms a key: a scanner's pace", typed("01122026\n", 1000, 35, B)},
    {"a wedge scanner at 80 ms a key: a person's pace", typed("978020\n", 1000, 80, P)},
    {"a person at 150 ms a key", typed("0112\n", 1000, 150, P)},
    {"keys without the window system's time: a repeat only as flagged",
     {down('1', 0, P), down(kEnter, 0, P), down(kEnter, 0, R, true), up(kEnter, 0)}},
};

TEST(KeyJudge, EachKeyOfATimedSequenceIsWhatTheWindowSystemMadeIt)
{
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // The judge remembers earlier keys, so each sequence needs a new one; a key left down
        // would colour the next row.
        KeyJudge judge;
        int index = 0;
        for (const Step& s : sequence.steps) {
            // The judge gives no answer to a release it merely hears of, so there is nothing to
            // compare and index stays. The number in a failure counts judged keys only.
            if (s.heardAnywhere) {
                judge.releasedAnywhere(scanCodeOf(s.key), s.time);
                continue;
            }
            // The scan code comes from the same function as in releasedAnywhere above; with
            // different codes the judge could not tie the heard release to its press.
            const KeyFacts facts{s.press ? QEvent::KeyPress : QEvent::KeyRelease,
                                 s.key,
                                 Qt::NoModifier,
                                 textOf(s.key),
                                 s.time,
                                 s.flagged,
                                 scanCodeOf(s.key)};
            // Releases are judged and compared too, since the judgement of a later press depends
            // on them.
            const KeyKind kind = judge.judge(facts).kind;
            EXPECT_EQ(kind, s.expected) << "key " << index << (s.press ? " pressed" : " released") << " at " << s.time
                                        << " judged " << nameOf(kind) << ", not " << nameOf(s.expected);
            ++index;
        }
    }
}

// The key right after a code's last character ends that code: within a second, with no other key
// between; a code's characters, unlike an action key or a modified key, type.
TEST(KeyJudge, AKeyRightAfterACodesLastCharacterFollowsThatCode)
{
    // The two expectations are separate: a second digit is a code's character but does not end the
    // code, while an Enter in time ends it without being one of its characters.
    struct Case {
        const char* name;
        std::vector<KeyFacts> keys;
        bool lastIsCode, lastFollowsCode;
    };
    // Makes a press with no flag and with the scan code left at its default; these cases turn on
    // key, text, modifiers and time.
    const auto key = [](int k, qint64 time, const char* text = "", Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return KeyFacts{QEvent::KeyPress, k, mods, QString::fromLatin1(text), time, false};
    };
    // The digit comes at 1000, so Enter at 1900 is 900 ms later and follows the code, while at
    // 2100 it is 1100 ms later and does not. With F12 between them, Enter fails to follow even 200
    // ms after the digit.
    const std::vector<Case> cases = {
        {"Enter 0,9 s after a digit", {key('7', 1000, "7"), key(kEnter, 1900, "\r")}, false, true},
        {"Enter 1,1 s after a digit", {key('7', 1000, "7"), key(kEnter, 2100, "\r")}, false, false},
        {"Enter after F12 after a digit",
         {key('7', 1000, "7"), key(Qt::Key_F12, 1100), key(kEnter, 1200, "\r")},
         false,
         false},
        {"a digit after a digit", {key('7', 1000, "7"), key('8', 1010, "8")}, true, false},
        {"Alt+2", {key('2', 1000, "2", Qt::AltModifier)}, false, false},
        {"a space", {key(Qt::Key_Space, 1000, " ")}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyJudge judge;
        KeyJudgement last;
        for (const KeyFacts& k : c.keys) {
            // Overwritten by each press, so only the last key of a case is checked. Its release is
            // fed 5 ms later and the answer dropped, so that no key stays held when the next is
            // pressed.
            last = judge.judge(k);
            judge.judge({QEvent::KeyRelease, k.key, k.modifiers, k.text, k.timestamp + 5, false});
        }
        EXPECT_EQ(last.codeCharacter, c.lastIsCode);
        EXPECT_EQ(last.followsCode, c.lastFollowsCode);
    }
}

// A key of the code being typed that the program never got cuts that code: its release comes with
// no press (the press went to no window of the program as the keyboard moved between two of its
// windows), or the window system made a press the program never got before the next key. Nothing
// is cut when no code is being typed, or for a key typed long after one.
TEST(KeyJudge, AKeyOfTheCodeBeingTypedThatNeverCameCutsIt)
{
    // One thing the judge is told. Only 'P' and 'R' get a judgement, so cuts has a meaning on
    // those two alone.
    struct Event {
        // 'P' press, 'R' release; 'p' a press heard from the window system only; 'd' and 'u' a
        // press and a release the window system sent the program, which Qt may take no further
        char what;
        int key;
        qint64 time;
        bool cuts = false;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    // A press the program got appears as 'p' and then 'P' with the same key and time. In the third
    // case '0' is heard at 1004 with no 'P' after it, so the next press read, '1' at 1008, reports
    // the loss. In the accent case 'd' accounts for ';' and 'E', which never get a 'P', so E's
    // release is no loss. Where '0' is pressed at 1020 and 1040 and released at 1045 and 1065,
    // both presses have to be counted, or the second release would seem to have none.
    const Case cases[] = {
        {"a scan whose 0 went nowhere: its release comes",
         {{'P', '2', 1000}, {'R', '2', 1002}, {'R', '0', 1006, true}, {'P', '1', 1008}}},
        {"a scan whose Enter went nowhere: its release comes",
         {{'P', '5', 1000}, {'R', '5', 1002}, {'R', kEnter, 1006, true}}},
        {"a scan whose 0 went nowhere, press and release: the next key tells",
         {{'p', '2', 1000},
          {'P', '2', 1000},
          {'R', '2', 1002},
          {'p', '0', 1004},
          {'p', '1', 1008},
          {'P', '1', 1008, true}}},
        {"every press the program got is its own",
         {{'p', '2', 1000},
          {'P', '2', 1000},
          {'R', '2', 1002},
          {'p', '0', 1004},
          {'P', '0', 1004},
          {'R', '0', 1006},
          {'p', kEnter, 1008},
          {'P', kEnter, 1008}}},
        {"a release with no press and no code typed: nothing to cut", {{'R', '0', 1006}, {'P', '1', 1500}}},
        {"after an action key no code is being typed, and a press elsewhere at a person's pace is no code's",
         {{'P', '2', 1000},
          {'R', '2', 1002},
          {'P', Qt::Key_F10, 1010},
          {'R', '0', 1016},
          {'p', '7', 1020},
          {'P', '1', 1100}}},
        {"a scan whose head went nowhere: presses at a scanner's pace right before its first character",
         {{'P', Qt::Key_F10, 1000},
          {'R', Qt::Key_F10, 1005},
          {'p', '1', 1020},
          {'p', '0', 1037},
          {'p', '0', 1054},
          {'P', '0', 1054, true}}},
        {"an accent and the letter composed with it reach the program, though no key event comes of them",
         {{'p', 'A', 1000},
          {'d', 'A', 1000},
          {'P', 'A', 1000},
          {'u', 'A', 1040},
          {'R', 'A', 1040},
          {'p', ';', 1100},
          {'d', ';', 1100},
          {'u', ';', 1140},
          {'p', 'E', 1200},
          {'d', 'E', 1200},
          {'u', 'E', 1240},
          {'R', 'E', 1240},
          {'p', 'S', 1260},
          {'d', 'S', 1260},
          {'P', 'S', 1260}}},
        {"the same key pressed again before its first release was read: each release has its press",
         {{'P', '3', 1000},
          {'P', '0', 1020},
          {'R', '3', 1025},
          {'P', '0', 1040},
          {'R', '0', 1045},
          {'R', '0', 1065},
          {'P', kEnter, 1080}}},
        {"a press elsewhere a second and more after the code's last character",
         {{'P', '2', 1000}, {'R', '2', 1002}, {'p', '0', 1500}, {'P', '1', 2100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyJudge judge;
        for (const Event& e : c.events) {
            // Hearing of a press gives no verdict by itself; a loss shows only at a later event
            // that is judged.
            if (e.what == 'p') {
                judge.pressedAnywhere(scanCodeOf(e.key), e.time);
                continue;
            }
            // The first argument is true for a press ('d') and false for a release ('u').
            if (e.what == 'd' || e.what == 'u') {
                judge.delivered(e.what == 'd', scanCodeOf(e.key), e.time);
                continue;
            }
            const KeyFacts facts{e.what == 'P' ? QEvent::KeyPress : QEvent::KeyRelease,
                                 e.key,
                                 Qt::NoModifier,
                                 textOf(e.key),
                                 e.time,
                                 false,
                                 scanCodeOf(e.key)};
            // Checked at every judged key, not just where a cut is due, so a loss reported too
            // early or twice fails as well. In the first case the release of '0' at 1006 reports
            // it and the press of '1' at 1008 must not do so again.
            EXPECT_EQ(judge.judge(facts).pressLost, e.cuts) << e.what << " of key " << e.key << " at " << e.time;
        }
    }
}

} // namespace
} // namespace kiostra::test
