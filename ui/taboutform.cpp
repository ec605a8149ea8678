#include "ui/taboutform.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <optional>

TAboutForm* AboutForm = nullptr;

namespace {

QFont sansSerif(int pixelSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    return font;
}

/// A static text at its designed place. It grows to the right when the substituted font needs more
/// room than the designed width, so that no text is clipped.
QLabel* staticText(QWidget* parent, const char* name, const QString& text, QRect geometry,
    std::optional<int> pixelSize = std::nullopt)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (pixelSize)
        label->setFont(sansSerif(*pixelSize));
    geometry.setWidth(std::max(geometry.width(), label->sizeHint().width()));
    label->setGeometry(geometry);
    return label;
}

/// Centres the box on its screen each time it is opened, wherever the operator last left it and
/// whichever window owns it.
class CentreWhenOpened final : public QObject {
    Q_DISABLE_COPY_MOVE(CentreWhenOpened)

public:
    explicit CentreWhenOpened(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spontaneous show is a restore from the task bar: the box stays where it was.
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            const QSize outer = window_->frameGeometry().size();
            window_->move(window_->screen()->availableGeometry().center()
                - QPoint(outer.width() / 2, outer.height() / 2));
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Box"));
    setModal(true);
    setFont(sansSerif(11));
    resize(316, 265);
    new CentreWhenOpened(this);

    StaticText1 = staticText(this, "StaticText1", QStringLiteral("Varlith"), {80, 56, 90, 33}, 24);
    StaticText2 = staticText(this, "StaticText2", QStringLiteral("TM"), {168, 56, 20, 17});
    StaticText3 = staticText(this, "StaticText3", QStringLiteral("Inc."), {208, 56, 41, 33}, 24);
    StaticText4 = staticText(this, "StaticText4", QStringLiteral("Copyright 2026"), {112, 104, 111, 24}, 16);
    StaticText5 = staticText(this, "StaticText5", QStringLiteral("v1.0b"), {144, 144, 31, 17});

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(128, 200, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutForm::CloseProgram);
}

void TAboutForm::CloseProgram()
{
    reject();
}
