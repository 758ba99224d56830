// The stored settings: loading them at start-up and writing the factory settings.
#pragma once

void LitPrefs();
void EcritPrefs();
