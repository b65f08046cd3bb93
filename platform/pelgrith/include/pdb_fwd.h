// Declarations of the persistence framework's types, for headers that only name them (the
// record member s_thunk and the serialiser signatures of a persistent class).  Code that
// defines, saves or loads persistent objects includes pdb.h.
#pragma once

class PDB_ARCHIVE;
class PDB_BASE_SEGMENT;
class PDB_SEGMENT;
class PDB_THUNK_INFO;
class PDB_VIRTUAL_THUNK_INFO;
class PDB_STATIC_THUNK_INFO;
class PDB_VIRTUAL_OBJECT;
class PDB_DDB_SEG_BASE;
struct PDB_MAGIC;
template <class B>
class PDB_SEGMENT_TEMPLATE;
template <class T>
class PDB_CLASS_THUNK;
template <class T>
class PDB_ABSTRACT_CLASS_THUNK;
template <class T>
class PDB_ELEMENT_THUNK;
template <class T>
class PDB_OLDER_CLASS_THUNK;
