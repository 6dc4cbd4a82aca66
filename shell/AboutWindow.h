#pragma once
#include <QDialog>

namespace kiostra::shell {

// "About the maker": the program's name and version; a click anywhere closes it.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kiostra::shell
