#pragma once
// The calls that a plug-in of the visual patching environment makes of its
// host, as this host answers them (library qvl_patchhost). A plug-in
// registers two classes when it is loaded: an object class, whose objects
// do the work (methods, matrix-operator adornments, attributes kept at an
// offset in the object), and a box class, whose boxes stand in a patch,
// take the typed arguments and hold their object through an extension
// record. Matrices reach an object through its method "matrix_calc".
//
// Every whole number that passes through these calls, also through their
// variable argument lists, is a qvl_patch_long. The host serves one thread.
#include <cstdint>

extern "C" {

// The environment's whole number: 32 bits wide in every build.
typedef int32_t qvl_patch_long;
// A result: 0, or four characters with the first in the high byte.
typedef int32_t qvl_patch_error;
// A function handed to the host; the host calls it with the arguments that
// the place where it is registered says.
typedef void (*qvl_patch_method)(void);

// An interned name: one per text, never freed.
struct qvl_patch_symbol {
    const char* name;
};

// What a function registered with the host takes: the whole typed argument
// list of a box (symbol, count, atoms), or untyped arguments the caller
// knows.
enum qvl_patch_argument_type : qvl_patch_long { A_GIMME = 8, A_CANT = 9 };

// One typed argument of a box.
enum qvl_patch_atom_type : qvl_patch_long { qvl_atom_whole = 1, qvl_atom_real = 2, qvl_atom_name = 3 };
struct qvl_patch_atom {
    qvl_patch_long type;
    qvl_patch_long whole;
    float real;
    qvl_patch_symbol* name;
};

struct qvl_patch_class;
// The header that begins every object.
struct qvl_patch_object {
    qvl_patch_class* patch_class;
};
// The header that begins every box.
struct qvl_patch_box {
    qvl_patch_class* box_class;
};

// What "getinfo" fills in about a matrix: its cell type (_jit_sym_char,
// _jit_sym_long, _jit_sym_float32, _jit_sym_float64), its planes per cell,
// and per dimension its size and the bytes from one step to the next
// (dimension 0: cell to cell; dimension 1: row to row).
enum { qvl_matrix_dimension_limit = 16 };
struct qvl_matrix_info {
    qvl_patch_symbol* type;
    qvl_patch_long planes;
    qvl_patch_long dimensions;
    qvl_patch_long size[qvl_matrix_dimension_limit];
    qvl_patch_long stride[qvl_matrix_dimension_limit];
};

// Room an "assist" method has for its text, terminator included.
enum { qvl_patch_assist_length = 256 };

// Names.
qvl_patch_symbol* gensym(const char* name);
extern qvl_patch_symbol* _jit_sym_char;
extern qvl_patch_symbol* _jit_sym_long;
extern qvl_patch_symbol* _jit_sym_float32;
extern qvl_patch_symbol* _jit_sym_float64;
extern qvl_patch_symbol* _jit_sym_jit_mop;
extern qvl_patch_symbol* _jit_sym_jit_attr_offset;
extern qvl_patch_symbol* _jit_sym_jit_matrix;

// Object classes. The argument types end with 0.
void* jit_class_new(const char* name, qvl_patch_method make, qvl_patch_method free, qvl_patch_long size, ...);
qvl_patch_error jit_class_addadornment(void* object_class, void* adornment);
qvl_patch_error jit_class_addmethod(void* object_class, qvl_patch_method method, const char* name, ...);
qvl_patch_error jit_class_addattr(void* object_class, void* attribute);
qvl_patch_error jit_class_register(void* object_class);
void* jit_class_findbyname(qvl_patch_symbol* name);

// Objects. jit_object_new makes an object of a registered class (its
// "make" function, no arguments) or of the host's own classes:
//   _jit_sym_jit_mop: inputs, outputs;
//   _jit_sym_jit_attr_offset: name (text), type symbol, flags, getter,
//     setter (both may be null: the value lives in the object), offset of
//     the value in the object;
//   _jit_sym_jit_matrix: a qvl_matrix_info pointer (a matrix with data).
// jit_object_alloc gives null when it cannot allocate. jit_object_method
// calls a method of the host's classes: a matrix answers "lock" (state;
// gives the previous state), "getinfo" (qvl_matrix_info*) and "getdata"
// (void**, set to the cells or null); a list of matrices answers
// "getindex" (index; gives the matrix or null).
void* jit_object_new(qvl_patch_symbol* class_name, ...);
void* jit_object_alloc(void* object_class);
void jit_object_free(void* object);
void* jit_object_method(void* object, qvl_patch_symbol* method, ...);

// Adornments and attributes.
qvl_patch_error jit_mop_single_type(void* adornment, qvl_patch_symbol* type);
qvl_patch_error jit_mop_single_planecount(void* adornment, qvl_patch_long planes);
qvl_patch_error jit_attr_addfilterset_clip(void* attribute, double lowest, double highest, qvl_patch_long use_lowest,
                                           qvl_patch_long use_highest);

// Box classes. setup stores the new class through its first argument;
// "make" takes (class symbol, count, atoms), "free" the box. addmess adds a
// message to the class that setup made last.
void setup(void** box_class, qvl_patch_method make, qvl_patch_method free, short size, qvl_patch_method menu,
           qvl_patch_long type, ...);
void addmess(qvl_patch_method method, const char* name, qvl_patch_long type, ...);
void* max_jit_classex_setup(qvl_patch_long extension_offset);
qvl_patch_error max_jit_classex_mop_wrap(void* extension, void* object_class, qvl_patch_long flags);
qvl_patch_error max_jit_classex_standard_wrap(void* extension, void* object_class, qvl_patch_long flags);

// Boxes.
void* max_jit_obex_new(void* box_class, qvl_patch_symbol* object_class_name);
qvl_patch_error max_jit_mop_setup_simple(void* box, void* object, qvl_patch_long count, qvl_patch_atom* atoms);
qvl_patch_error max_jit_attr_args(void* box, short count, qvl_patch_atom* atoms);
void* max_jit_obex_jitob_get(void* box);
void max_jit_mop_free(void* box);
void max_jit_obex_free(void* box);
void freeobject(void* box);
// Describes inlet (kind 1) or outlet (kind 2) number index in text, which
// has room for qvl_patch_assist_length characters.
void max_jit_mop_assist(void* box, void* unused, qvl_patch_long kind, qvl_patch_long index, char* text);

// What the user meets: an error in the environment's console, and a stop
// alert with one button.
void post_error(const char* text);
void stop_alert(const char* message, const char* explanation, const char* button);
}

// The result of four characters, e.g. qvl_patch_code("EROR").
constexpr qvl_patch_error qvl_patch_code(const char* text)
{
    return static_cast<qvl_patch_error>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
}
// What the host answers when a call cannot do its work.
constexpr qvl_patch_error qvl_patch_refused = qvl_patch_code("EROR");
// ... and when a pointer it needs is null.
constexpr qvl_patch_error qvl_patch_no_pointer = qvl_patch_code("INVP");
