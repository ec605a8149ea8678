#include "ui/accessiblenames.h"

#include "display/datadisplay.h"
#include "ui/radiogroup.h"
#include "ui/tform1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

/// The buddy gives the labelled-by relation; the name tells apart captions that several panels
/// share, so it may say more than the label.
void labelled(QLabel* label, QWidget* control, const QString& name)
{
    label->setBuddy(control);
    control->setAccessibleName(name);
}

/// PortNumber2 reads "Port Number" or "Winsock ID" by mode, and its edit's name follows. Only the
/// two groups' handlers set that caption; queued, the renaming runs after them.
void nameAfterCaption(TForm1& form)
{
    const auto rename = [edit = form.PortNumberEdit2, label = form.PortNumber2] {
        edit->setAccessibleName(QStringLiteral("Transmit ") + label->text());
    };
    rename();
    for (TRadioGroup* group : {form.ProtocolRadioGroup, form.ArchRadioGroup})
        QObject::connect(group, &TRadioGroup::itemIndexChanged, form.PortNumberEdit2, rename, Qt::QueuedConnection);
}

} // namespace

void nameControls(TForm1& form)
{
    labelled(form.PortNumberLabel, form.PortNumberEdit, QStringLiteral("Port Number"));
    labelled(form.ConnectIPAddressLabel, form.ConnectIPAddressEdit, QStringLiteral("Connect IP Address"));
    labelled(form.HostNameLabel, form.HostNameEdit, QStringLiteral("HostName"));
    labelled(form.WinsockLabel, form.WinsockMemo, QStringLiteral("Winsock Information"));

    // Qt on Linux names a combo box by its current text and gives its label only through the
    // relation: the name goes to the line edit typed into.
    form.IPAddressLabel2->setBuddy(form.TransmitIPAddressComboBox);
    form.TransmitIPAddressComboBox->lineEdit()->setAccessibleName(QStringLiteral("Transmit IP Address"));

    form.PortNumber2->setBuddy(form.PortNumberEdit2);
    nameAfterCaption(form);

    // Qt relates no label to a list view: the name alone tells what the list holds.
    form.IPAddressListBox->setAccessibleName(QStringLiteral("PC IP Address"));

    // No label of their own: named after the panel they fill.
    form.TransmitEdit->setAccessibleName(QStringLiteral("Transmit text"));
    form.PCMemo->setAccessibleName(QStringLiteral("PC Information"));
    form.DataRichEdit->setAccessibleName(QStringLiteral("Received data"));
}
