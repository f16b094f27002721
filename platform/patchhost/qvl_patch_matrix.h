#pragma once
// A matrix of the host: cells of one type with a number of planes, laid out
// in dimensions by the sizes and strides of its record, and a lock state.
// Records that the host cannot hold are refused: an unknown type, planes
// outside 1 to 32, no dimension or more than the limit, a negative size or
// stride, cells that overlap (dimension 0's stride below a cell, or a
// stride below the span of the dimension before it), or more than
// largest_bytes of cells. A matrix with data holds as many bytes as its
// record spans, at least one.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstddef>
#include <initializer_list>

struct qvl_patch_matrix {
    static constexpr size_t largest_bytes = size_t(64) << 20;

    // A matrix of the record, its cells zero, or without data; null when
    // the record is refused or there is no memory.
    static qvl_patch_matrix* make(const qvl_matrix_info* record, bool with_data);
    // The record of cells of the type and planes with the sizes, each
    // dimension packed right after the one before.
    static qvl_matrix_info packed(qvl_patch_symbol* type, qvl_patch_long planes,
                                  std::initializer_list<qvl_patch_long> sizes);
    // The bytes the record's cells span; false when it is refused.
    static bool span(const qvl_matrix_info& record, size_t& bytes);

    qvl_patch_object header;
    qvl_matrix_info info;
    unsigned char* data;
    size_t length;
    qvl_patch_long lock_state;
};

// The matrices handed to an object's "matrix_calc", answering "getindex".
struct qvl_patch_matrix_list {
    static constexpr qvl_patch_long longest = 32;

    // A list of count empty places; null when count is out of range.
    static qvl_patch_matrix_list* make(qvl_patch_long count);

    qvl_patch_object header;
    qvl_patch_long count;
    void* matrices[longest];
};
