# cmake -DARQUIVO=<ELF file> -P sem_rpath.cmake: takes the file's RPATH or
# RUNPATH out, as a program of a Debian package that uses a public library
# carries none.
file(RPATH_REMOVE FILE "${ARQUIVO}")
