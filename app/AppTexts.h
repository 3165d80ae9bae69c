#pragma once

#include "common/CommonTexts.h"

#include <QString>

// Texts the user sees, kept together because several windows and tests share them.
namespace AppTexts {

using CommonTexts::Title;
inline const QString AlreadyRunning =
    QStringLiteral("Копия данной программы уже запущена.\rПовторный запуск программы не разрешен.");
using CommonTexts::CannotCreateProject;
using CommonTexts::CannotOpenProject;
inline const QString DeleteAllQuestion = QStringLiteral("Удалить все записи из проекта?");

// The close question names the project's file without its folder.
QString saveChangesQuestion(const QString& projectFile);
// "ВОРН-1.0" alone without a project, "ВОРН-1.0 - [bridge.fdb]" with one; a project on a
// server shows its whole URL.
QString windowCaption(const QString& projectName);
// The caption of a project that may only be read.
inline QString readOnlyCaption(const QString& caption)
{
    return caption + QStringLiteral(" (только чтение)");
}
// The file-name part of a path, after the last folder separator of either kind.
QString fileNamePart(const QString& path);
// The file-name part of a local project, the URL of a project on a server.
QString projectShownName(const QString& projectName);
using CommonTexts::errorSentence;
using CommonTexts::OutOfMemory;

} // namespace AppTexts
