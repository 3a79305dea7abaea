// Taking the serial number out of a ConsultarStatusOperacional reply.
#pragma once

// Given a writable reply text, starts at its beginning; given null, goes on
// from where the last call left off. Returns the sixth '|'-closed field, the
// serial number, or null when the second field (the result code) is not a
// multiple of 1000 or the fields run out first. Each '|' up to the returned
// field becomes a NUL. Keeps its position process-wide, as strtok does: call
// it under TravaMapaPortas only.
char* ExtraiNumeroSerie(char* texto);
