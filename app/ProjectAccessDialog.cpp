#include "app/ProjectAccessDialog.h"

#include "common/ui/MessageBoxes.h"
#include "storage/StorageError.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Runs one change on the server; what it refuses goes to an error box, never past the event
// loop.
bool attempt(QWidget* parent, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const StorageError& error) {
        showErrorBox(parent,
                     error.reason().isEmpty() ? QString::fromUtf8(error.what()) : error.reason());
    } catch (const std::exception& error) {
        showErrorBox(parent, QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace

ProjectAccessDialog::ProjectAccessDialog(const QString& projectUrl, const ServerAccount& account,
                                         QWidget* parent)
    : QDialog(parent), m_sharing(projectUrl, account)
{
    setObjectName(QStringLiteral("ProjectAccessDialog"));
    setWindowTitle(QStringLiteral("Доступ к проекту"));
    auto* layout = new QGridLayout(this);

    UsersGrid = new QTableWidget(0, 2, this);
    UsersGrid->setObjectName(QStringLiteral("UsersGrid"));
    UsersGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Пользователь"), QStringLiteral("Доступ")});
    UsersGrid->horizontalHeader()->setStretchLastSection(true);
    UsersGrid->verticalHeader()->hide();
    UsersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UsersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(UsersGrid, 0, 0, 1, 3);

    UnshareButton = new QPushButton(QStringLiteral("Закрыть доступ"), this);
    UnshareButton->setObjectName(QStringLiteral("UnshareButton"));
    layout->addWidget(UnshareButton, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Пользователь сервера:"), this), 2, 0);
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    UserEdit->setMaxLength(31);
    layout->addWidget(UserEdit, 2, 1, 1, 2);
    ReadOnlyCheckBox = new QCheckBox(QStringLiteral("Только чтение"), this);
    ReadOnlyCheckBox->setObjectName(QStringLiteral("ReadOnlyCheckBox"));
    layout->addWidget(ReadOnlyCheckBox, 3, 1);
    ShareButton = new QPushButton(QStringLiteral("Открыть доступ"), this);
    ShareButton->setObjectName(QStringLiteral("ShareButton"));
    layout->addWidget(ShareButton, 3, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    layout->addWidget(buttons, 4, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ShareButton, &QPushButton::clicked, this, &ProjectAccessDialog::shareClicked);
    connect(UnshareButton, &QPushButton::clicked, this, &ProjectAccessDialog::unshareClicked);
    connect(UserEdit, &QLineEdit::textChanged, this, &ProjectAccessDialog::updateButtons);
    connect(UsersGrid, &QTableWidget::itemSelectionChanged, this,
            &ProjectAccessDialog::updateButtons);
    reload();
}

void ProjectAccessDialog::reload()
{
    QList<ProjectShare> shares;
    attempt(this, [this, &shares] { shares = m_sharing.shares(); });
    UsersGrid->setRowCount(0);
    for (const ProjectShare& share : shares) {
        const int row = UsersGrid->rowCount();
        UsersGrid->insertRow(row);
        UsersGrid->setItem(row, 0, new QTableWidgetItem(share.user));
        UsersGrid->setItem(row, 1, new QTableWidgetItem(projectAccessText(share.access)));
    }
    updateButtons();
}

void ProjectAccessDialog::updateButtons()
{
    ShareButton->setEnabled(!UserEdit->text().trimmed().isEmpty());
    UnshareButton->setEnabled(!UsersGrid->selectedItems().isEmpty());
}

void ProjectAccessDialog::shareClicked()
{
    const ProjectAccess access =
        ReadOnlyCheckBox->isChecked() ? ProjectAccess::ReadOnly : ProjectAccess::ReadWrite;
    if (attempt(this, [this, access] { m_sharing.share(UserEdit->text(), access); }))
        UserEdit->clear();
    reload();
}

void ProjectAccessDialog::unshareClicked()
{
    const int row = UsersGrid->currentRow();
    if (row < 0 || !UsersGrid->item(row, 0))
        return;
    const QString user = UsersGrid->item(row, 0)->text();
    attempt(this, [this, &user] { m_sharing.unshare(user); });
    reload();
}
