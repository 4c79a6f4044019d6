// The program's mark, drawn inline so it is there on every screen without a file to load: a
// rounded blue square holding a page with a folded corner and three lines of text.
import { useId } from "react";

export function AppMark({ size = 32 }: { size?: number }) {
  const gradient = useId();
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      focusable="false"
      className="shrink-0"
    >
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#74AEFF" />
          <stop offset="1" stopColor="#2F6BFF" />
        </linearGradient>
      </defs>
      <rect width="32" height="32" rx="9" fill={`url(#${gradient})`} />
      <path d="M10 7h8.5L23 11.5V25H10z" fill="#fff" />
      <path d="M18.5 7v4.5H23z" fill="#C8D9FF" />
      <path
        d="M12.75 15h7.5M12.75 18.25h7.5M12.75 21.5h4.75"
        stroke="#2F6BFF"
        strokeWidth="1.5"
        strokeLinecap="round"
      />
    </svg>
  );
}
