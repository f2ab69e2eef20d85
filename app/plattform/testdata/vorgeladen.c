/* A library that does nothing: the child tests preload it and read from the child's memory map which file
   the loader took. */
int ph_vorgeladen = 1;
