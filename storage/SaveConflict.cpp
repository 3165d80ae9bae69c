#include "storage/SaveConflict.h"

#include "storage/ResultTexts.h"

#include <QStringList>

namespace {

// Enough lines for the user to find the results; the rest is counted.
constexpr size_t ListedResults = 10;

QString conflictText(const std::vector<ConflictingResult>& results, bool description)
{
    QStringList lines = {
        QStringLiteral("Другой пользователь уже изменил или удалил то, что изменили вы:")};
    for (size_t i = 0; i < results.size() && i < ListedResults; ++i)
        lines << QStringLiteral("  результат № %1 от %2 %3 — %4;")
                     .arg(results[i].msrNumber)
                     .arg(ResultTexts::dateText(results[i].msrDate),
                          ResultTexts::timeText(results[i].msrDate),
                          results[i].deleted ? QStringLiteral("удалён")
                                             : QStringLiteral("изменён"));
    if (results.size() > ListedResults)
        lines << QStringLiteral("  и ещё результатов: %1;").arg(results.size() - ListedResults);
    if (description)
        lines << QStringLiteral("  описание проекта — изменено;");
    lines.last().chop(1);
    lines.last() += u'.';
    lines << QStringLiteral("Ничего не записано, все ваши изменения на месте. Можно оставить "
                            "изменения другого пользователя (ваши изменения этих результатов "
                            "будут отменены) или записать ваши изменения поверх.");
    return lines.join(u'\n');
}

} // namespace

SaveConflict::SaveConflict(std::vector<ConflictingResult> results, bool description)
    : StorageError(conflictText(results, description), std::string()),
      m_results(std::move(results)), m_description(description)
{
}
