#include "appresources.h"

#include <QtGlobal>

// Resources compiled into a static library are not registered by themselves; the
// registration has to be called from outside any namespace.
void initAppResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(icons);
}
