#pragma once
// Qt's own texts (standard buttons, the printer dialog and its file dialog, the text boxes' context
// menu) in Greek, for both programs.
#include <QTranslator>

namespace kiostra {

// Qt's Greek translation file where the system has one (qtbase_el), and under it a table of our
// own for the texts a user of these programs meets: Debian's Qt translations carry no Greek.
// Returns whether the system's file was found. Call once, after the application object exists.
bool InstallGreekQtTexts();

// The table of our own, as a translator.
class GreekQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace kiostra
