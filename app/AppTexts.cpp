#include "app/AppTexts.h"

#include "storage/ServerProject.h"

namespace AppTexts {

QString fileNamePart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString projectShownName(const QString& projectName)
{
    // A server project's last part alone would not say which server holds it.
    return isServerProjectName(projectName) ? projectName : fileNamePart(projectName);
}

QString saveChangesQuestion(const QString& projectFile)
{
    return QStringLiteral("Сохранить изменеия в проекте\r") + projectShownName(projectFile) +
           QStringLiteral(" ?");
}

QString windowCaption(const QString& projectName)
{
    if (projectName.isEmpty())
        return Title;
    return Title + QStringLiteral(" - [") + projectShownName(projectName) + u']';
}

} // namespace AppTexts
