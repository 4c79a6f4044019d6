// The product's mark, drawn inline so it never depends on a file being served: a rounded square
// in the brand gradient holding a page with a folded corner and three lines. The sign-in pages'
// logo and the document top bar both draw it.
import { useId } from "react";

export function AppMark({ size = 32, className }: { size?: number; className?: string }) {
  // Each mark on the page needs a gradient id of its own.
  const gradient = `app-mark-${useId().replace(/:/g, "")}`;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      focusable="false"
      className={className}
      data-app-mark=""
    >
      <defs>
        <linearGradient id={gradient} x1="13" y1="0" x2="19" y2="32" gradientUnits="userSpaceOnUse">
          <stop offset="0" stopColor="#74AEFF" />
          <stop offset="1" stopColor="#2F6BFF" />
        </linearGradient>
      </defs>
      <rect width="32" height="32" rx="9" fill={`url(#${gradient})`} />
      <path d="M10 7h8.5L23 11.5V24a1 1 0 0 1-1 1H10a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1z" fill="#fff" />
      <path d="M18.5 7v3.5a1 1 0 0 0 1 1H23z" fill="#C8D9FF" />
      <path
        d="M12 15h8M12 18h8M12 21h5"
        stroke="#2F6BFF"
        strokeWidth="1.4"
        strokeLinecap="round"
        fill="none"
      />
    </svg>
  );
}
