#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

/// The modal About box.
class TAboutForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutForm)

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QLabel* StaticText5;
    QPushButton* BitBtn1;

    /// Closes the About box only (the main window's Exit has the same name).
    void CloseProgram();
};

extern TAboutForm* AboutForm;
