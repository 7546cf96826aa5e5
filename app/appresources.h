#ifndef APPRESOURCES_H
#define APPRESOURCES_H

// Registers the icons, which live in a static library, with the resource system.
// Safe to call more than once.
void initAppResources();

#endif // APPRESOURCES_H
