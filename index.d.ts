// Type declarations for vorelane: iCalendar (RFC 5545) recurrence rules and sets, with the
// IANA zone data built in.
//
// Date-times cross as Int32Arrays. A date-time tuple is seven numbers:
//   [year, month (1-12), day, hour, minute, second, offset]
// hour -1 marks a DATE (no time of day; minute, second and offset then read -1); offset -1
// marks a floating (zone-less) time; any other offset is seconds east of UTC, 0 being UTC.
// A date-time list is one Int32Array of seven numbers per value, back to back.
// Every failure of the module is thrown as a plain Error with a string `code` (see
// VorelaneError). Two exceptions: an exception that a script value raises while the module
// reads it (a throwing getter, toJSON or toString) is thrown as it is, and
// `new RRuleSetIterator()` throws an Error without `code`. The classes must be called with
// `new`; a plain call throws.

/** `[year, month, day, hour, minute, second, offset]`: at least 7 elements, only 7 read. */
export type DateTimeTuple = Int32Array;
/** Date-time tuples back to back: the length is a multiple of 7. */
export type DateTimeList = Int32Array;

export declare const Frequency: {
  readonly Yearly: 0;
  readonly Monthly: 1;
  readonly Weekly: 2;
  readonly Daily: 3;
  readonly Hourly: 4;
  readonly Minutely: 5;
  readonly Secondly: 6;
};
export type Frequency = (typeof Frequency)[keyof typeof Frequency];

export declare const Weekday: {
  readonly Monday: 0;
  readonly Tuesday: 1;
  readonly Wednesday: 2;
  readonly Thursday: 3;
  readonly Friday: 4;
  readonly Saturday: 5;
  readonly Sunday: 6;
};
export type Weekday = (typeof Weekday)[keyof typeof Weekday];

/** Months are numbered from 1, as in iCalendar text. */
export declare const Month: {
  readonly January: 1;
  readonly February: 2;
  readonly March: 3;
  readonly April: 4;
  readonly May: 5;
  readonly June: 6;
  readonly July: 7;
  readonly August: 8;
  readonly September: 9;
  readonly October: 10;
  readonly November: 11;
  readonly December: 12;
};
export type Month = (typeof Month)[keyof typeof Month];

/** A BYDAY entry: every such weekday, or the n-th (negative: from the end) of the period. */
export interface NWeekday {
  weekday: Weekday;
  /** Present only when the entry has an ordinal. */
  n?: number;
}

/**
 * The value type of a set's start, as written here. The module accepts these texts in any
 * letter case ("date-time" too); the type lists the usual spelling only, so that every text
 * it admits is one the module takes. A text of unknown case needs a check of your own.
 */
export type ValueType = 'DATE' | 'DATE-TIME';

/** The shape of the errors the module raises itself. */
export interface VorelaneError extends Error {
  /** A Node-API status name: "InvalidArg", "GenericFailure", "NumberExpected", ... */
  code: string;
}

/** One recurrence rule, held exactly as given: no defaults, no range checks. Immutable. */
export declare class RRule {
  /**
   * Positional, in this order (note bySetpos between byMonthday and byMonth). Every argument
   * after `frequency` may be omitted, undefined or null.
   */
  constructor(
    frequency: Frequency,
    interval?: number | null,
    count?: number | null,
    weekstart?: Weekday | null,
    until?: DateTimeTuple | null,
    byWeekday?: ReadonlyArray<NWeekday | Weekday> | null,
    byHour?: readonly number[] | null,
    byMinute?: readonly number[] | null,
    bySecond?: readonly number[] | null,
    byMonthday?: readonly number[] | null,
    bySetpos?: readonly number[] | null,
    byMonth?: readonly Month[] | null,
    byWeekno?: readonly number[] | null,
    byYearday?: readonly number[] | null,
  );
  /** An RRULE value, with or without the "RRULE:" prefix. */
  static parse(text: string): RRule;
  /** The rule as one content line: "RRULE:FREQ=DAILY;COUNT=3". */
  toString(): string;

  readonly frequency: Frequency;
  readonly interval: number | null;
  readonly count: number | null;
  readonly weekstart: Weekday | null;
  readonly until: DateTimeTuple | null;
  readonly byWeekday: NWeekday[];
  readonly byHour: number[];
  readonly byMinute: number[];
  readonly bySecond: number[];
  readonly byMonthday: number[];
  readonly bySetpos: number[];
  readonly byMonth: Month[];
  readonly byWeekno: number[];
  readonly byYearday: number[];
}

/** One DTSTART with its zone, and the rules and dates that make the occurrences. */
export declare class RRuleSet {
  /** Note the order of the last two: EXDATEs before RDATEs. */
  constructor(
    dtstart: DateTimeTuple,
    tzid?: string | null,
    /** "DATE" or "DATE-TIME" (see ValueType). */
    dtstartValueType?: ValueType | null,
    rrules?: readonly RRule[] | null,
    exrules?: readonly RRule[] | null,
    exdates?: readonly ExDate[] | null,
    rdates?: readonly RDate[] | null,
  );
  /** A rule-set document: DTSTART, RRULE, EXRULE, RDATE and EXDATE lines. */
  static parse(text: string): RRuleSet;

  /**
   * The occurrences in order, at most `limit` of them. Without a limit, a set with an RRULE
   * that has neither COUNT nor UNTIL is refused.
   */
  all(limit?: number | null): DateTimeList;
  /** The occurrences strictly between the bounds, or including them when `inclusive`. */
  between(after: DateTimeTuple, before: DateTimeTuple, inclusive?: boolean | null): DateTimeList;
  /** An iterator over the set as it is now, passing over the first `skip` occurrences. */
  iterator(skip?: number | null): RRuleSetIterator;
  /** Merges a document into this set; a document it cannot use is ignored, never thrown. */
  setFromString(text: string): this;
  /** The set as a rule-set document, lines joined by "\n". */
  toString(): string;

  readonly dtstart: DateTimeTuple;
  readonly tzid: string | null;
  readonly rrules: RRule[];
  readonly exrules: RRule[];
  readonly exdates: ExDate[];
  readonly rdates: RDate[];
}

/** Walks the occurrences of a set one at a time; made only by RRuleSet.prototype.iterator. */
export declare class RRuleSetIterator {
  private constructor();
  /**
   * Writes the next occurrence into buffer[0..6] and returns true, or returns false when there
   * is none left (the buffer is then untouched). Nothing past index 6 is written.
   */
  next(buffer: Int32Array): boolean;
}

/** One RDATE: explicit dates or date-times added to a set. Immutable. */
export declare class RDate {
  // Makes the class nominal: an ExDate, or a plain object of the same shape, is no RDate (the
  // module would refuse it), so RRuleSet arguments in the wrong order do not type-check.
  private readonly rdateBrand: never;
  constructor(values: DateTimeList, tzid?: string | null);
  readonly values: DateTimeList;
  readonly tzid: string | null;
}

/** One EXDATE: explicit dates or date-times removed from a set. Immutable. */
export declare class ExDate {
  // Nominal, as RDate is.
  private readonly exdateBrand: never;
  constructor(values: DateTimeList, tzid?: string | null);
  readonly values: DateTimeList;
  readonly tzid: string | null;
}
