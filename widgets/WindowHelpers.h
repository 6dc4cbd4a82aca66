#pragma once
// Small helpers every window shares.
#include <functional>
#include <string>

class QWidget;
class QLineEdit;
class QListWidget;
class QAbstractItemView;

namespace kiostra {

// Centres the window's frame in the screen's work area.
void CentreForm(QWidget* window);
// Runs `place` when the window is first shown (its layout has given it its size; the window
// system has not yet put it on the screen) and again whenever its frame changes afterwards, as
// when a window manager adds its title bar and border: the window ends where `place` puts it
// whenever the frame arrives.
void PlaceWhenShown(QWidget* window, std::function<void(QWidget*)> place);
// CentreForm, placed as above.
void CentreFormWhenShown(QWidget* window);
// The window goes to its designed place (twips, 15 a pixel), pulled back onto the work area as
// far as it would run off it; placed as above.
void PlaceFormWhenShown(QWidget* window, int leftTwips, int topTwips);
// The window's frame (title bar and border included) covers the work area; the window keeps
// that size (a window manager then allows it no maximise).
void FillWorkArea(QWidget* window);
// The window keeps the size its layout gives it when it is first shown: a window with a fixed
// border, which a window manager then offers neither resizing nor maximise.
void KeepSizeWhenShown(QWidget* window);
// A window without a minimise box comes straight back when it is minimised all the same: some
// window managers (openbox) offer minimise to every window, whatever the window asks for; a
// minimised login leaves nothing on the screen, a minimised dialog takes its main window along.
// (SetUpControls does it for every window.)
void ComeBackWhenMinimised(QWidget* window);
// What the controls of every window do, set up once per window (buttons added later are set up
// when the window is shown):
// - A window without a minimise box comes back when minimised (ComeBackWhenMinimised).
// - Enter on a focused push button presses it, as Space does. No button becomes a dialog's
//   default, so Enter in a text box stays the window's (it moves to the next field).
// - A button's access key ("&2. Κάρτες") clicks it as the key comes, not 100 ms later as Qt's
//   animated click does, so that a key typed right after it (Enter, F10) finds the choice made.
// - A text box with a maximum length is at least as wide as its longest value, before the
//   window's layout first sizes the window.
// - The numeric keypad's decimal key types the decimal comma (KeypadDecimalTypesComma).
void SetUpControls(QWidget* window);
// From now on the numeric keypad's decimal key types the decimal comma in every box and grid cell
// of the application, as the Greek desktop the program was made for did: X sends the key as a
// full stop, which the Greek number format reads as a thousands point ("4.5" would be 45 or no
// number at all). A full stop typed on the main keyboard is left as it is. The key is turned
// into a comma as the window system hands it to a window, before any control or window filter
// sees it. Once per application; SetUpControls does it.
void KeypadDecimalTypesComma();
// The width a text box needs for its longest value: digits in a digits-only box, capitals in
// any other (the boxes turn typed letters into capitals).
int WidthForMaxLength(const QLineEdit* box);

void SetDigitsOnly(QLineEdit* box); // typed characters other than digits are refused
void SetUpperCase(QLineEdit* box);  // typed letters become capitals
// A box that takes `typed` characters from the keyboard but shows a formatted value of up to
// `shown` characters whole (and is wide enough for it).
void LimitTyping(QLineEdit* box, int typed, int shown);
bool AcceptsDigitsOnly(const QLineEdit* box);
void SetListBoxExtent(QListWidget* list);
// The keys that move through the list (arrows, Page Up and Down, Home, End) choose the entry
// they land on, and Space the current entry (the first while none is), as a click does (the
// view's clicked, and so a list widget's itemClicked): a list whose entries are picked by a
// click is used from the keyboard too. An entry marked but not chosen (as a list marks its first
// entry when it takes the focus) is chosen by the first Up or Down.
void ChooseWithKeys(QAbstractItemView* list);
// How far from the list's left edge the text of an entry with a tick box begins: a column
// heading above the list starts its words there.
int TickEntryTextIndent(const QListWidget* list);

// A window takes input again after an action that switched it off or a modal window it showed:
// `focusNext` gives the focus to the control the user types into next, then the pending events
// run `rounds` times. In that order every key that waited reaches that control, those kept while
// the window was switched off (KeptKeysScope) first; run first, a key reaches the window itself (a
// window switched off has lost its focus) or whatever box kept it.
void TakeInputAgain(const std::function<void()>& focusNext, int rounds = 1);

// The date boxes: digits, Backspace and the extra code the box lets through pass; every other
// typed character becomes "-".
char32_t DateBoxKey(char32_t typed, char32_t extraAllowed);
// On leaving the box: a text that is a date is rewritten as DD/MM/YYYY, any other stays.
std::string NormaliseDateText(const std::string& text);
// Gives a line edit the behaviour above (and selects its text when it gets the focus); its
// maximum length becomes 10.
void MakeDateBox(QLineEdit* box, char32_t extraAllowed = 127);
// Selects the whole text whenever the box gets the focus (SelectOnEntry at each entry).
void SelectOnFocus(QLineEdit* box);
// Called as a box gets the focus (its FocusIn): selects its whole text at once, before any key
// that waits is delivered, so that such a key replaces the text instead of being selected and
// overwritten by the next one. A click that entered the box (its press puts the caret where it
// landed) or a window that fills the box right after focusing it still leaves the text selected,
// as long as no key reached the box meanwhile. Never select on a zero timer instead: it runs
// after the keys already waiting. The keyboard coming back to the box with its window (the box had
// it when another window took it) is no entry: nothing is selected then.
void SelectOnEntry(QLineEdit* box);
// The same with another placing of the caret (a part of the text selected, the caret at the end).
void PlaceCaretOnEntry(QLineEdit* box, std::function<void(QLineEdit*)> place);

} // namespace kiostra
