#pragma once
// Prepares the web runtime's content-process defaults (once, before any page).
void prepareWebRuntime();
