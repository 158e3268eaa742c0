/*
 * Chooses by language alone, so a British system keeps its own date order.
 */
#include "InterfaceLocale.h"

namespace corvane {

QLocale interfaceLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::English)
        return system;
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace corvane
