! The C interface <structural/structural.h> as a Fortran module, through
! iso_c_binding: each struct as an interoperable derived type (a C array
! [m][n] is declared (n, m) here), each function as a bind(c) interface, a
! status or a pattern entry as an integer(c_int32_t) (the header's uint32_t;
! every value fits).
module structural_c
  use, intrinsic :: iso_c_binding
  implicit none

  integer(c_int32_t), parameter :: STRUCTURAL_OK = 0

  type, bind(c) :: structural_beam_design
    real(c_float) :: heights(5), widths(5)
  end type
  type, bind(c) :: structural_beam_result
    real(c_float) :: volume, constraints(21)
  end type
  type, bind(c) :: structural_beam_design_d
    real(c_double) :: heights(5), widths(5)
  end type
  type, bind(c) :: structural_beam_derivatives
    real(c_double) :: volume, constraints(21), d_volume(10), d_constraints(10, 21)
  end type

  type, bind(c) :: structural_truss_design
    real(c_float) :: nodes(2, 6), panel_length, height, loads(7)
  end type
  type, bind(c) :: structural_truss_design_d
    real(c_double) :: nodes(2, 6), panel_length, height, loads(7)
  end type
  type, bind(c) :: structural_truss_result
    real(c_float) :: weight, angles(6), min_length, max_length
    real(c_float) :: forces(27), radii(27), lengths(27)
    real(c_float) :: node_positions(2, 15), outline(2, 28)
    integer(c_int32_t) :: guards, kinds(27)
    real(c_float) :: reference_radius, inner_radii(27), bar_weights(27), equilibrium_residual
    integer(c_int32_t) :: sound
  end type
  type, bind(c) :: structural_truss_derivatives
    real(c_double) :: weight, angles(6), min_length, max_length
    real(c_double) :: forces(27), radii(27), lengths(27)
    integer(c_int32_t) :: guards, reserved
    real(c_double) :: d_weight(21), d_angles(21, 6), d_min_length(21), d_max_length(21)
    real(c_double) :: d_forces(21, 27), d_radii(21, 27), d_lengths(21, 27)
  end type

  type, bind(c) :: structural_beam_problem_values
    real(c_double) :: objective, constraints(21)
  end type
  type, bind(c) :: structural_beam_problem_derivatives
    real(c_double) :: objective, constraints(21), d_objective(10), d_constraints(10, 21)
  end type
  type, bind(c) :: structural_truss_problem_settings
    real(c_float) :: panel_length, height, loads(7)
    integer(c_int32_t) :: reserved
    real(c_double) :: min_length, max_length, height_margin, step_margin, clearance_margin, shape_margin
  end type
  type, bind(c) :: structural_truss_problem_values
    real(c_double) :: objective, constraints(27)
    integer(c_int32_t) :: sound, guards
  end type
  type, bind(c) :: structural_truss_problem_derivatives
    real(c_double) :: objective, constraints(27), d_objective(12), d_constraints(12, 27)
    integer(c_int32_t) :: guards, reserved
  end type
  interface
    integer(c_int32_t) function structural_version() bind(c)
      import :: c_int32_t
    end function
    type(c_ptr) function structural_version_string() bind(c)
      import :: c_ptr
    end function
    type(c_ptr) function structural_status_message(status) bind(c)
      import :: c_ptr, c_int32_t
      integer(c_int32_t), value :: status
    end function

    integer(c_int32_t) function structural_beam_evaluate(design, result) bind(c)
      import :: c_int32_t, structural_beam_design, structural_beam_result
      type(structural_beam_design), intent(in) :: design
      type(structural_beam_result), intent(out) :: result
    end function
    integer(c_int32_t) function structural_beam_evaluate_batch(designs, design_count, results, result_count, &
                                                               threads) bind(c)
      import :: c_int32_t, c_size_t, structural_beam_design, structural_beam_result
      type(structural_beam_design), intent(in) :: designs(*)
      integer(c_size_t), value :: design_count, result_count
      type(structural_beam_result), intent(out) :: results(*)
      integer(c_int32_t), value :: threads
    end function
    integer(c_int32_t) function structural_beam_derivatives_of(design, result) bind(c)
      import :: c_int32_t, structural_beam_design_d, structural_beam_derivatives
      type(structural_beam_design_d), intent(in) :: design
      type(structural_beam_derivatives), intent(out) :: result
    end function
    integer(c_int32_t) function structural_beam_derivatives_batch(designs, design_count, results, result_count, &
                                                                  threads) bind(c)
      import :: c_int32_t, c_size_t, structural_beam_design_d, structural_beam_derivatives
      type(structural_beam_design_d), intent(in) :: designs(*)
      integer(c_size_t), value :: design_count, result_count
      type(structural_beam_derivatives), intent(out) :: results(*)
      integer(c_int32_t), value :: threads
    end function

    integer(c_int32_t) function structural_truss_evaluate(design, result) bind(c)
      import :: c_int32_t, structural_truss_design, structural_truss_result
      type(structural_truss_design), intent(in) :: design
      type(structural_truss_result), intent(out) :: result
    end function
    integer(c_int32_t) function structural_truss_evaluate_batch(designs, design_count, results, result_count, &
                                                                threads) bind(c)
      import :: c_int32_t, c_size_t, structural_truss_design, structural_truss_result
      type(structural_truss_design), intent(in) :: designs(*)
      integer(c_size_t), value :: design_count, result_count
      type(structural_truss_result), intent(out) :: results(*)
      integer(c_int32_t), value :: threads
    end function
    integer(c_int32_t) function structural_truss_derivatives_of(design, result) bind(c)
      import :: c_int32_t, structural_truss_design_d, structural_truss_derivatives
      type(structural_truss_design_d), intent(in) :: design
      type(structural_truss_derivatives), intent(out) :: result
    end function
    integer(c_int32_t) function structural_truss_derivatives_batch(designs, design_count, results, result_count, &
                                                                   threads) bind(c)
      import :: c_int32_t, c_size_t, structural_truss_design_d, structural_truss_derivatives
      type(structural_truss_design_d), intent(in) :: designs(*)
      integer(c_size_t), value :: design_count, result_count
      type(structural_truss_derivatives), intent(out) :: results(*)
      integer(c_int32_t), value :: threads
    end function

    integer(c_int32_t) function structural_beam_problem_variable_name(index, name) bind(c)
      import :: c_int32_t, c_size_t, c_ptr
      integer(c_size_t), value :: index
      type(c_ptr), intent(out) :: name
    end function
    integer(c_int32_t) function structural_beam_problem_constraint_name(index, name) bind(c)
      import :: c_int32_t, c_size_t, c_ptr
      integer(c_size_t), value :: index
      type(c_ptr), intent(out) :: name
    end function
    integer(c_int32_t) function structural_beam_problem_bounds(lower, upper) bind(c)
      import :: c_int32_t, c_double
      real(c_double), intent(out) :: lower(10), upper(10)
    end function
    integer(c_int32_t) function structural_beam_problem_start(x) bind(c)
      import :: c_int32_t, c_double
      real(c_double), intent(out) :: x(10)
    end function
    integer(c_int32_t) function structural_beam_problem_constraint_scales(scales) bind(c)
      import :: c_int32_t, c_double
      real(c_double), intent(out) :: scales(21)
    end function
    integer(c_int32_t) function structural_beam_problem_evaluate(x, values) bind(c)
      import :: c_int32_t, c_double, structural_beam_problem_values
      real(c_double), intent(in) :: x(10)
      type(structural_beam_problem_values), intent(out) :: values
    end function
    integer(c_int32_t) function structural_beam_problem_evaluate_batch(x, x_count, values, value_count, &
                                                                       threads) bind(c)
      import :: c_int32_t, c_size_t, c_double, structural_beam_problem_values
      real(c_double), intent(in) :: x(*)
      integer(c_size_t), value :: x_count, value_count
      type(structural_beam_problem_values), intent(out) :: values(*)
      integer(c_int32_t), value :: threads
    end function
    integer(c_int32_t) function structural_beam_problem_derivatives_of(x, derivatives) bind(c)
      import :: c_int32_t, c_double, structural_beam_problem_derivatives
      real(c_double), intent(in) :: x(10)
      type(structural_beam_problem_derivatives), intent(out) :: derivatives
    end function
    integer(c_int32_t) function structural_beam_problem_derivatives_batch(x, x_count, derivatives, count, &
                                                                          threads) bind(c)
      import :: c_int32_t, c_size_t, c_double, structural_beam_problem_derivatives
      real(c_double), intent(in) :: x(*)
      integer(c_size_t), value :: x_count, count
      type(structural_beam_problem_derivatives), intent(out) :: derivatives(*)
      integer(c_int32_t), value :: threads
    end function
    ! 1 where a partial can be non-zero, 0 where it is always 0.
    integer(c_int32_t) function structural_beam_problem_pattern(objective, constraints) bind(c)
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: objective(10), constraints(10, 21)
    end function
    integer(c_int32_t) function structural_truss_problem_default_settings(settings) bind(c)
      import :: c_int32_t, structural_truss_problem_settings
      type(structural_truss_problem_settings), intent(out) :: settings
    end function
    integer(c_int32_t) function structural_truss_problem_variable_name(index, name) bind(c)
      import :: c_int32_t, c_size_t, c_ptr
      integer(c_size_t), value :: index
      type(c_ptr), intent(out) :: name
    end function
    integer(c_int32_t) function structural_truss_problem_constraint_name(index, name) bind(c)
      import :: c_int32_t, c_size_t, c_ptr
      integer(c_size_t), value :: index
      type(c_ptr), intent(out) :: name
    end function
    integer(c_int32_t) function structural_truss_problem_bounds(lower, upper) bind(c)
      import :: c_int32_t, c_double
      real(c_double), intent(out) :: lower(12), upper(12)
    end function
    integer(c_int32_t) function structural_truss_problem_start(x) bind(c)
      import :: c_int32_t, c_double
      real(c_double), intent(out) :: x(12)
    end function
    integer(c_int32_t) function structural_truss_problem_evaluate(settings, x, values) bind(c)
      import :: c_int32_t, c_double, structural_truss_problem_settings, structural_truss_problem_values
      type(structural_truss_problem_settings), intent(in) :: settings
      real(c_double), intent(in) :: x(12)
      type(structural_truss_problem_values), intent(out) :: values
    end function
    integer(c_int32_t) function structural_truss_problem_evaluate_batch(settings, x, x_count, values, &
                                                                        value_count, threads) bind(c)
      import :: c_int32_t, c_size_t, c_double, structural_truss_problem_settings, structural_truss_problem_values
      type(structural_truss_problem_settings), intent(in) :: settings
      real(c_double), intent(in) :: x(*)
      integer(c_size_t), value :: x_count, value_count
      type(structural_truss_problem_values), intent(out) :: values(*)
      integer(c_int32_t), value :: threads
    end function
    integer(c_int32_t) function structural_truss_problem_derivatives_of(settings, x, derivatives) bind(c)
      import :: c_int32_t, c_double, structural_truss_problem_settings, structural_truss_problem_derivatives
      type(structural_truss_problem_settings), intent(in) :: settings
      real(c_double), intent(in) :: x(12)
      type(structural_truss_problem_derivatives), intent(out) :: derivatives
    end function
    integer(c_int32_t) function structural_truss_problem_derivatives_batch(settings, x, x_count, derivatives, &
                                                                           count, threads) bind(c)
      import :: c_int32_t, c_size_t, c_double, structural_truss_problem_settings, &
                structural_truss_problem_derivatives
      type(structural_truss_problem_settings), intent(in) :: settings
      real(c_double), intent(in) :: x(*)
      integer(c_size_t), value :: x_count, count
      type(structural_truss_problem_derivatives), intent(out) :: derivatives(*)
      integer(c_int32_t), value :: threads
    end function
    integer(c_int32_t) function structural_truss_problem_pattern(objective, constraints) bind(c)
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: objective(12), constraints(12, 27)
    end function
    integer(c_size_t) function c_strlen(text) bind(c, name='strlen')
      import :: c_size_t, c_ptr
      type(c_ptr), value :: text
    end function
  end interface

contains

  ! The message of a status as a Fortran string.
  function status_text(status) result(text)
    integer(c_int32_t), intent(in) :: status
    character(len=:), allocatable :: text
    text = c_text(structural_status_message(status))
  end function

  ! A static C string of the interface (a message, a name, the version) as
  ! a Fortran string.
  function c_text(string) result(text)
    type(c_ptr), intent(in) :: string
    character(len=:), allocatable :: text
    character(kind=c_char), pointer :: chars(:)
    integer :: k
    call c_f_pointer(string, chars, [c_strlen(string)])
    allocate(character(len=size(chars)) :: text)
    do k = 1, size(chars)
      text(k:k) = chars(k)
    end do
  end function
end module structural_c
