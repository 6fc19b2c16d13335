! The C interface from Fortran, against the C++ API's results: as
! same_bits.c, `same_bits_f IN OUT` reads capi_reference's designs, calls
! the single and the batch form of each function and writes the derived
! types as they lie in memory (unformatted stream output, no padding in any).
! The problems' Jacobians at finite vectors must also be zero wherever their
! sparsity patterns say a partial is always zero (an infinite or NaN variable
! spreads NaN through the truss's partials, as the arithmetic does).
program same_bits_f
  use structural_c
  use, intrinsic :: ieee_arithmetic, only: ieee_is_finite
  implicit none
  character(len=4096) :: in_dir, out_dir
  integer :: i, unit

  type(structural_beam_design), allocatable :: beams(:)
  type(structural_beam_result), allocatable :: beam_one(:), beam_all(:)
  type(structural_truss_design), allocatable :: trusses(:)
  type(structural_truss_result), allocatable :: truss_one(:), truss_all(:)
  type(structural_beam_design_d), allocatable :: beams_d(:)
  type(structural_beam_derivatives), allocatable :: beam_d_one(:), beam_d_all(:)
  type(structural_truss_design_d), allocatable :: trusses_d(:)
  type(structural_truss_derivatives), allocatable :: truss_d_one(:), truss_d_all(:)
  real(c_double), allocatable :: beam_x(:, :), truss_x(:, :)
  type(structural_beam_problem_values), allocatable :: beam_v_one(:), beam_v_all(:)
  type(structural_truss_problem_values), allocatable :: truss_v_one(:), truss_v_all(:)
  type(structural_truss_problem_settings) :: settings
  type(structural_beam_problem_derivatives), allocatable :: beam_j_one(:), beam_j_all(:)
  type(structural_truss_problem_derivatives), allocatable :: truss_j_one(:), truss_j_all(:)
  integer(c_int32_t) :: beam_objective_pattern(10), beam_constraint_pattern(10, 21)
  integer(c_int32_t) :: truss_objective_pattern(12), truss_constraint_pattern(12, 27)

  call get_command_argument(1, in_dir)
  call get_command_argument(2, out_dir)
  call check_descriptions()

  allocate(beams(count_of('beam_designs.bin', 40)), beam_one(size(beams)), beam_all(size(beams)))
  unit = open_in('beam_designs.bin')
  read(unit) beams
  close(unit)
  do i = 1, size(beams)
    call check(structural_beam_evaluate(beams(i), beam_one(i)))
  end do
  call check(structural_beam_evaluate_batch(beams, size(beams, kind=c_size_t), beam_all, &
                                            size(beam_all, kind=c_size_t), 0_c_int32_t))
  unit = open_out('beam_results.bin')
  write(unit) beam_one
  close(unit)
  unit = open_out('beam_results_batch.bin')
  write(unit) beam_all
  close(unit)

  allocate(trusses(count_of('truss_designs.bin', 84)), truss_one(size(trusses)), truss_all(size(trusses)))
  unit = open_in('truss_designs.bin')
  read(unit) trusses
  close(unit)
  do i = 1, size(trusses)
    call check(structural_truss_evaluate(trusses(i), truss_one(i)))
  end do
  call check(structural_truss_evaluate_batch(trusses, size(trusses, kind=c_size_t), truss_all, &
                                             size(truss_all, kind=c_size_t), 0_c_int32_t))
  unit = open_out('truss_results.bin')
  write(unit) truss_one
  close(unit)
  unit = open_out('truss_results_batch.bin')
  write(unit) truss_all
  close(unit)

  allocate(beams_d(count_of('beam_designs_d.bin', 80)), beam_d_one(size(beams_d)), beam_d_all(size(beams_d)))
  unit = open_in('beam_designs_d.bin')
  read(unit) beams_d
  close(unit)
  do i = 1, size(beams_d)
    call check(structural_beam_derivatives_of(beams_d(i), beam_d_one(i)))
  end do
  call check(structural_beam_derivatives_batch(beams_d, size(beams_d, kind=c_size_t), beam_d_all, &
                                               size(beam_d_all, kind=c_size_t), 0_c_int32_t))
  unit = open_out('beam_derivatives.bin')
  write(unit) beam_d_one
  close(unit)
  unit = open_out('beam_derivatives_batch.bin')
  write(unit) beam_d_all
  close(unit)

  allocate(trusses_d(count_of('truss_designs_d.bin', 168)), truss_d_one(size(trusses_d)), &
           truss_d_all(size(trusses_d)))
  unit = open_in('truss_designs_d.bin')
  read(unit) trusses_d
  close(unit)
  do i = 1, size(trusses_d)
    call check(structural_truss_derivatives_of(trusses_d(i), truss_d_one(i)))
  end do
  call check(structural_truss_derivatives_batch(trusses_d, size(trusses_d, kind=c_size_t), truss_d_all, &
                                                size(truss_d_all, kind=c_size_t), 0_c_int32_t))
  unit = open_out('truss_derivatives.bin')
  write(unit) truss_d_one
  close(unit)
  unit = open_out('truss_derivatives_batch.bin')
  write(unit) truss_d_all
  close(unit)

  allocate(beam_x(10, count_of('beam_x.bin', 80)))
  allocate(beam_v_one(size(beam_x, 2)), beam_v_all(size(beam_x, 2)))
  unit = open_in('beam_x.bin')
  read(unit) beam_x
  close(unit)
  do i = 1, size(beam_x, 2)
    call check(structural_beam_problem_evaluate(beam_x(:, i), beam_v_one(i)))
  end do
  call check(structural_beam_problem_evaluate_batch(beam_x, size(beam_x, kind=c_size_t), beam_v_all, &
                                                    size(beam_v_all, kind=c_size_t), 3_c_int32_t))
  unit = open_out('beam_problem.bin')
  write(unit) beam_v_one
  close(unit)
  unit = open_out('beam_problem_batch.bin')
  write(unit) beam_v_all
  close(unit)

  deallocate(beam_x)
  allocate(beam_x(10, count_of('beam_x_d.bin', 80)))
  allocate(beam_j_one(size(beam_x, 2)), beam_j_all(size(beam_x, 2)))
  unit = open_in('beam_x_d.bin')
  read(unit) beam_x
  close(unit)
  do i = 1, size(beam_x, 2)
    call check(structural_beam_problem_derivatives_of(beam_x(:, i), beam_j_one(i)))
  end do
  call check(structural_beam_problem_derivatives_batch(beam_x, size(beam_x, kind=c_size_t), beam_j_all, &
                                                       size(beam_j_all, kind=c_size_t), 3_c_int32_t))
  call check(structural_beam_problem_pattern(beam_objective_pattern, beam_constraint_pattern))
  do i = 1, size(beam_j_one)
    if (.not. all(ieee_is_finite(beam_x(:, i)))) cycle
    if (any(beam_objective_pattern == 0 .and. .not. abs(beam_j_one(i)%d_objective) <= 0) .or. &
        any(beam_constraint_pattern == 0 .and. .not. abs(beam_j_one(i)%d_constraints) <= 0)) then
      print '(a, i0)', 'same_bits_f: a beam Jacobian entry outside the pattern is not zero at vector ', i
      error stop 1
    end if
  end do
  unit = open_out('beam_problem_derivatives.bin')
  write(unit) beam_j_one
  close(unit)
  unit = open_out('beam_problem_derivatives_batch.bin')
  write(unit) beam_j_all
  close(unit)

  call check(structural_truss_problem_default_settings(settings))
  allocate(truss_x(12, count_of('truss_x.bin', 96)))
  allocate(truss_v_one(size(truss_x, 2)), truss_v_all(size(truss_x, 2)))
  unit = open_in('truss_x.bin')
  read(unit) truss_x
  close(unit)
  do i = 1, size(truss_x, 2)
    call check(structural_truss_problem_evaluate(settings, truss_x(:, i), truss_v_one(i)))
  end do
  call check(structural_truss_problem_evaluate_batch(settings, truss_x, size(truss_x, kind=c_size_t), &
                                                     truss_v_all, size(truss_v_all, kind=c_size_t), 3_c_int32_t))
  unit = open_out('truss_problem.bin')
  write(unit) truss_v_one
  close(unit)
  unit = open_out('truss_problem_batch.bin')
  write(unit) truss_v_all
  close(unit)

  deallocate(truss_x)
  allocate(truss_x(12, count_of('truss_x_d.bin', 96)))
  allocate(truss_j_one(size(truss_x, 2)), truss_j_all(size(truss_x, 2)))
  unit = open_in('truss_x_d.bin')
  read(unit) truss_x
  close(unit)
  do i = 1, size(truss_x, 2)
    call check(structural_truss_problem_derivatives_of(settings, truss_x(:, i), truss_j_one(i)))
  end do
  call check(structural_truss_problem_derivatives_batch(settings, truss_x, size(truss_x, kind=c_size_t), &
                                                        truss_j_all, size(truss_j_all, kind=c_size_t), 3_c_int32_t))
  call check(structural_truss_problem_pattern(truss_objective_pattern, truss_constraint_pattern))
  do i = 1, size(truss_j_one)
    if (.not. all(ieee_is_finite(truss_x(:, i)))) cycle
    if (any(truss_objective_pattern == 0 .and. .not. abs(truss_j_one(i)%d_objective) <= 0) .or. &
        any(truss_constraint_pattern == 0 .and. .not. abs(truss_j_one(i)%d_constraints) <= 0)) then
      print '(a, i0)', 'same_bits_f: a truss Jacobian entry outside the pattern is not zero at vector ', i
      error stop 1
    end if
  end do
  unit = open_out('truss_problem_derivatives.bin')
  write(unit) truss_j_one
  close(unit)
  unit = open_out('truss_problem_derivatives_batch.bin')
  write(unit) truss_j_all
  close(unit)

contains

  ! The problems' names, boxes and starts as the module binds them: a first
  ! and a last name of each, each start inside its box.
  subroutine check_descriptions()
    type(c_ptr) :: name
    real(c_double) :: beam_lower(10), beam_upper(10), beam_start(10), beam_scales(21)
    real(c_double) :: truss_lower(12), truss_upper(12), truss_start(12)
    call expect_name(structural_beam_problem_variable_name(0_c_size_t, name), name, 'height 1')
    call expect_name(structural_beam_problem_constraint_name(20_c_size_t, name), name, '5 - height 5')
    call expect_name(structural_truss_problem_variable_name(11_c_size_t, name), name, 'y 6')
    call expect_name(structural_truss_problem_constraint_name(0_c_size_t, name), name, 'shortest bar')
    if (structural_beam_problem_variable_name(10_c_size_t, name) == STRUCTURAL_OK) then
      print '(a)', 'same_bits_f: a beam variable past the last has a name'
      error stop 1
    end if
    call check(structural_beam_problem_bounds(beam_lower, beam_upper))
    call check(structural_beam_problem_start(beam_start))
    call check(structural_beam_problem_constraint_scales(beam_scales))
    call check(structural_truss_problem_bounds(truss_lower, truss_upper))
    call check(structural_truss_problem_start(truss_start))
    if (any(beam_start < beam_lower .or. beam_start > beam_upper) .or. any(beam_scales <= 0) .or. &
        any(truss_start < truss_lower .or. truss_start > truss_upper)) then
      print '(a)', 'same_bits_f: a start outside its box or a scale not positive'
      error stop 1
    end if
  end subroutine

  subroutine expect_name(status, name, expected)
    integer(c_int32_t), intent(in) :: status
    type(c_ptr), intent(in) :: name
    character(len=*), intent(in) :: expected
    call check(status)
    if (c_text(name) /= expected) then
      print '(5a)', 'same_bits_f: the name "', c_text(name), '" where "', expected, '" was expected'
      error stop 1
    end if
  end subroutine

  subroutine check(status)
    integer(c_int32_t), intent(in) :: status
    if (status /= STRUCTURAL_OK) then
      print '(a)', 'same_bits_f: ' // status_text(status)
      error stop 1
    end if
  end subroutine

  integer function count_of(name, bytes)
    character(len=*), intent(in) :: name
    integer, intent(in) :: bytes
    integer :: total
    inquire(file=trim(in_dir) // '/' // name, size=total)
    count_of = total / bytes
  end function

  integer function open_in(name)
    character(len=*), intent(in) :: name
    open(newunit=open_in, file=trim(in_dir) // '/' // name, access='stream', form='unformatted', status='old')
  end function

  integer function open_out(name)
    character(len=*), intent(in) :: name
    open(newunit=open_out, file=trim(out_dir) // '/' // name, access='stream', form='unformatted', &
         status='replace')
  end function
end program same_bits_f
