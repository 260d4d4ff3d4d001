// SPDX-License-Identifier: BSD-3-Clause
// Matrices as the simulators take and give them: column-major doubles,
// element (i, j) of an r-row matrix at i + j * r.
//
//   MatrixView  a view of the caller's memory, read only; made from a
//               pointer and a shape, from a Matrix, or from a vector of
//               doubles (a column)
//   Matrix      owned: rows, cols and the values
//   PagesView   an ensemble's operand: a stack of pages (rows x cols each,
//               one after the other), or one matrix shared by every page
//   Pages       owned: a stack of pages
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ltisim {

class Matrix;

struct MatrixView {
    const double *data = nullptr;
    std::size_t rows = 0, cols = 0;

    MatrixView() = default;
    MatrixView(const double *values, std::size_t r, std::size_t c) : data(values), rows(r), cols(c)
    {}
    MatrixView(const Matrix &m);
    // A vector, as a column.
    MatrixView(std::span<const double> v) : data(v.data()), rows(v.size()), cols(1) {}
    MatrixView(const std::vector<double> &v) : MatrixView(std::span<const double>(v)) {}
    // The same values as a row.
    static MatrixView row(std::span<const double> v) { return {v.data(), 1, v.size()}; }

    std::size_t size() const { return rows * cols; }
    double operator()(std::size_t i, std::size_t j) const { return data[i + j * rows]; }
};

class Matrix {
public:
    std::size_t rows = 0, cols = 0;
    std::vector<double> values;  // rows * cols, column-major

    Matrix() = default;
    // A rows x cols matrix of zeros, or of the values given column by column
    // (as many as its elements; std::invalid_argument otherwise).
    Matrix(std::size_t r, std::size_t c) : rows(r), cols(c), values(r * c, 0.0) {}
    Matrix(std::size_t r, std::size_t c, std::vector<double> v);
    Matrix(std::size_t r, std::size_t c, std::initializer_list<double> v)
        : Matrix(r, c, std::vector<double>(v))
    {}

    double *data() { return values.data(); }
    const double *data() const { return values.data(); }
    double operator()(std::size_t i, std::size_t j) const { return values[i + j * rows]; }
    double &operator()(std::size_t i, std::size_t j) { return values[i + j * rows]; }
};

inline Matrix::Matrix(std::size_t r, std::size_t c, std::vector<double> v)
    : rows(r), cols(c), values(std::move(v))
{
    if (values.size() != rows * cols)
        throw std::invalid_argument("ltisim::Matrix: " + std::to_string(values.size()) +
                                    " values for " + std::to_string(rows) + " x " +
                                    std::to_string(cols));
}

inline MatrixView::MatrixView(const Matrix &m) : data(m.data()), rows(m.rows), cols(m.cols) {}

class Pages;

struct PagesView {
    const double *data = nullptr;
    std::size_t rows = 0, cols = 0;
    std::size_t pages = 1;  // with paged: how many; page k at data + k * rows * cols
    bool paged = false;     // false: one matrix, the same for every page

    PagesView() = default;
    // A stack of k pages of r x c.
    PagesView(const double *values, std::size_t r, std::size_t c, std::size_t k)
        : data(values), rows(r), cols(c), pages(k), paged(true)
    {}
    // One matrix for every page.
    PagesView(const MatrixView &shared) : data(shared.data), rows(shared.rows), cols(shared.cols)
    {}
    PagesView(const Matrix &shared) : PagesView(MatrixView(shared)) {}
    PagesView(const std::vector<double> &shared) : PagesView(MatrixView(shared)) {}
    PagesView(const Pages &p);
    // A scalar for every page (a delay, a gain), and one value per page:
    // v.size() pages of 1 x 1.
    static PagesView shared(const double &value) { return PagesView(MatrixView(&value, 1, 1)); }
    static PagesView each(std::span<const double> v) { return {v.data(), 1, 1, v.size()}; }

    // Page k as a matrix (the shared matrix whatever k when not paged).
    MatrixView page(std::size_t k) const
    {
        return {paged ? data + k * rows * cols : data, rows, cols};
    }
};

class Pages {
public:
    std::size_t rows = 0, cols = 0, pages = 0;
    std::vector<double> values;  // pages * rows * cols, page after page, each column-major

    Pages() = default;
    Pages(std::size_t r, std::size_t c, std::size_t k) : rows(r), cols(c), pages(k), values(r * c * k)
    {}
    double *data() { return values.data(); }
    const double *data() const { return values.data(); }
    MatrixView page(std::size_t k) const { return {data() + k * rows * cols, rows, cols}; }
    double *page_data(std::size_t k) { return data() + k * rows * cols; }
};

inline PagesView::PagesView(const Pages &p) : PagesView(p.data(), p.rows, p.cols, p.pages) {}

}  // namespace ltisim
