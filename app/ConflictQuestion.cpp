#include "app/ConflictQuestion.h"

#include "common/CommonTexts.h"

#include <QMessageBox>
#include <QPushButton>

std::optional<TMainDataModule::ConflictChoice> askConflictChoice(QWidget* parent,
                                                                 const SaveConflict& conflict)
{
    QMessageBox box(QMessageBox::Warning, CommonTexts::Title, conflict.reason(),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConflictQuestion"));
    QPushButton* keep =
        box.addButton(QStringLiteral("Оставить их изменения"), QMessageBox::AcceptRole);
    QPushButton* write =
        box.addButton(QStringLiteral("Записать мои"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    if (box.clickedButton() == keep)
        return TMainDataModule::ConflictChoice::KeepTheirs;
    if (box.clickedButton() == write)
        return TMainDataModule::ConflictChoice::WriteMine;
    return std::nullopt;
}
